// HEIC and AVIF through libheif: the primary image as shown (each orientation), alpha over
// white, 10-bit pictures, the size from the boxes alone, and what is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/picture.h"
#include "platform/picture/heif_boxes.h"
#include "platform/picture/orientation.h"
#include "platform/picture/picture_phone_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

Bgr Gradient(int x, int y) {
  return Bgr{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 13),
             static_cast<uint8_t>(200 - x * 3)};
}

// The stored picture turned as orientation 1-8 shows it.
Image Shown(Image stored, int orientation) {
  const bool swap = SwapsSides(orientation);
  Image shown =
      *NewImage(swap ? stored.height : stored.width, swap ? stored.width : stored.height, {});
  ApplyOrientation(stored.View(), orientation, shown.View());
  return shown;
}

auto Opaque = [](int, int) { return -1; };

Bgr Smooth(int x, int y) {
  return Bgr{static_cast<uint8_t>(40 + x * 2), static_cast<uint8_t>(90 + y), 160};
}

TEST(HeifReader, EveryOrientationOfHeicAndAvifComesOutAsShown) {
  const Image stored = ImageOf(20, 12, Gradient);
  for (bool avif : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message()
                   << (avif ? "AVIF" : "HEIC") << " orientation " << orientation);
      HeifOptions options;
      options.avif = avif, options.orientation = orientation, options.lossless = true;
      const Bytes file = WriteHeif(options, 20, 12, Gradient, Opaque);
      ASSERT_EQ(DetectFormat(file), Format::kHeif);
      const Image expected = Shown(stored, orientation);
      DecodeLimits header;
      header.size_only = true;
      const std::optional<Image> size = DecodeHeif(file, header);
      ASSERT_TRUE(size.has_value());
      EXPECT_TRUE(size->SizeOnly());
      EXPECT_EQ(size->width, expected.width);
      EXPECT_EQ(size->height, expected.height);
      const std::optional<Image> image = DecodeHeif(file);
      ASSERT_TRUE(image.has_value());
      // The encoders' lossless modes still round a level here and there.
      EXPECT_LE(MaxDifference(*image, expected), 1);
    }
  }
}

TEST(HeifReader, AlphaIsCompositedOverWhite) {
  auto alpha = [](int x, int y) { return (x * 37 + y * 11) % 256; };
  for (bool avif : {false, true}) {
    SCOPED_TRACE(avif ? "AVIF" : "HEIC");
    HeifOptions options;
    options.avif = avif, options.lossless = true;
    const std::optional<Image> image = DecodeHeif(WriteHeif(options, 16, 10, Gradient, alpha));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(
        *image, 16, 10,
        [&](int x, int y) {
          const Bgr c = Gradient(x, y);
          const int a = alpha(x, y);
          return Bgr{OverWhite8(c.b, a), OverWhite8(c.g, a), OverWhite8(c.r, a)};
        },
        1));
  }
}

TEST(HeifReader, TenBitPicturesComeOutInEightBits) {
  HeifOptions heic;
  heic.lossless = true, heic.bit_depth = 10;
  std::optional<Image> image = DecodeHeif(WriteHeif(heic, 16, 10, Gradient, Opaque));
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 16, 10, Gradient, 1));
  PngOptions deep;
  deep.bit_depth = 16;
  image = DecodeHeif(AvifencTenBit(WritePng(deep, 64, 48, [](int x, int y) {
    const Bgr c = Smooth(x, y);
    return std::vector<uint16_t>{static_cast<uint16_t>(c.r * 257), static_cast<uint16_t>(c.g * 257),
                                 static_cast<uint16_t>(c.b * 257)};
  })));
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 64, 48, Smooth, 3));
}

TEST(HeifReader, LossyPhotosAreCloseToTheirPixels) {
  for (bool avif : {false, true}) {
    HeifOptions options;
    options.avif = avif;
    const std::optional<Image> image = DecodeHeif(WriteHeif(options, 64, 48, Smooth, Opaque));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 64, 48, Smooth, 6)) << (avif ? "AVIF" : "HEIC");
  }
}

TEST(HeifReader, RefusesWhatItCannotReadWhole) {
  for (bool avif : {false, true}) {
    SCOPED_TRACE(avif ? "AVIF" : "HEIC");
    HeifOptions options;
    options.avif = avif, options.lossless = true;
    const Bytes file = WriteHeif(options, 20, 12, Gradient, Opaque);
    // Over the pixel limit: refused by the header, before any decoding.
    DecodeLimits limits;
    limits.max_pixels = 239;
    limits.size_only = true;
    EXPECT_FALSE(DecodeHeif(file, limits).has_value());
    limits.size_only = false;
    EXPECT_FALSE(DecodeHeif(file, limits).has_value());
    limits.max_pixels = 240;
    EXPECT_TRUE(DecodeHeif(file, limits).has_value());
    // Cut short anywhere: no picture, never a partly decoded one.
    for (size_t n : {size_t{16}, file.size() / 4, file.size() / 2, file.size() - 1}) {
      const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
      EXPECT_FALSE(DecodeHeif(cut).has_value()) << n;
    }
  }
  // Another format is not a HEIF file.
  EXPECT_FALSE(DecodeHeif(WriteJpeg({}, 8, 8, Gradient)).has_value());
  EXPECT_FALSE(DecodeAvif(WriteJpeg({}, 8, 8, Gradient)).has_value());
}

// The AVIF reader (libavif with dav1d) against libheif on the same files: the same size,
// clean aperture, turn and mirroring, and the same pixels where both convert 8-bit
// full-range YUV (what libheif writes, and 4:2:2 and grey from avifenc). Limited range and deeper
// samples may round a level apart: libavif rounds the exact conversion once, libheif goes through
// integer steps.
TEST(AvifReader, PixelsAgreeWithLibheifs) {
  auto alpha = [](int x, int y) { return (x * 37 + y * 11) % 256; };
  struct Case {
    std::string name;
    Bytes file;
    int tolerance;
  };
  std::vector<Case> cases;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool lossless : {true, false}) {
      HeifOptions o;
      o.avif = true, o.lossless = lossless, o.orientation = orientation;
      cases.push_back({std::string(lossless ? "lossless R,G,B" : "lossy 4:2:0") + ", orientation " +
                           std::to_string(orientation),
                       WriteHeif(o, 50, 34, Gradient, Opaque), 0});
    }
  }
  for (bool lossless : {true, false}) {
    HeifOptions o;
    o.avif = true, o.lossless = lossless;
    cases.push_back({lossless ? "lossless with alpha" : "lossy with alpha",
                     WriteHeif(o, 50, 34, Gradient, alpha), 0});
  }
  const Bytes png = WritePng({}, 50, 34, [](int x, int y) {
    const Bgr c = Smooth(x, y);
    return std::vector<uint16_t>{c.r, c.g, c.b};
  });
  for (const auto& [options, tolerance] :
       std::vector<std::pair<std::string, int>>{{"-y 422 --cicp 9/16/9", 0},
                                                {"-y 400", 0},
                                                {"-y 444 --crop 7,3,30,24", 0},
                                                {"-y 420 --crop 6,2,30,24 --irot 1 --imir 1", 0},
                                                {"-y 420 --crop 10,4,36,26 --irot 3 --imir 0", 0},
                                                {"-y 420 -r limited --cicp 1/13/1", 1},
                                                {"-d 10 -y 444 --min 0 --max 4", 1},
                                                {"-d 12 -y 420 -r limited", 1}}) {
    cases.push_back({"avifenc " + options, Avifenc(png, options), tolerance});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> ours = DecodeAvif(c.file);
    ASSERT_TRUE(ours.has_value());
    EXPECT_LE(MaxDifference(*ours, LibheifPixels(c.file)), c.tolerance);
  }
}

// ---- Boxes written by hand, for what no encoder writes: declared sizes that disagree ----

void Put32(Bytes& b, uint64_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
Bytes Box(const char* type, const Bytes& body, bool full = false) {
  Bytes b;
  Put32(b, body.size() + 8 + (full ? 4 : 0));
  b.insert(b.end(), type, type + 4);
  if (full) b.insert(b.end(), {0, 0, 0, 0});
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Ispe(uint32_t w, uint32_t h) {
  Bytes b;
  Put32(b, w), Put32(b, h);
  return Box("ispe", b, true);
}

// Bits written most significant first, padded with ones to whole bytes.
class BitWriter {
 public:
  void Put(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits_.push_back((v >> i) & 1);
  }
  Bytes Take() {
    while (bits_.size() % 8) bits_.push_back(true);
    Bytes out;
    for (size_t i = 0; i < bits_.size(); i += 8) {
      uint8_t byte = 0;
      for (int k = 0; k < 8; ++k) byte = static_cast<uint8_t>(byte << 1 | bits_[i + k]);
      out.push_back(byte);
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

// A sequence parameter set NAL unit that declares width x height.
Bytes SpsNal(uint32_t width, uint32_t height) {
  BitWriter w;
  auto golomb = [&](uint64_t v) {
    int n = 0;
    while ((v + 1) >> (n + 1)) ++n;
    w.Put(0, n), w.Put(v + 1, n + 1);
  };
  w.Put(0, 4), w.Put(0, 3), w.Put(1, 1);
  for (int i = 0; i < 12; ++i) w.Put(0xA5, 8);  // profile, tier and level: no zero runs
  golomb(0), golomb(1), golomb(width), golomb(height);
  Bytes nal = {0x42, 0x01};
  const Bytes rbsp = w.Take();
  nal.insert(nal.end(), rbsp.begin(), rbsp.end());
  return nal;
}

// An hvcC box holding one sequence parameter set that declares width x height.
Bytes HvccWithSps(uint32_t width, uint32_t height) {
  const Bytes nal = SpsNal(width, height);
  Bytes hvcc(22, 0xA5);
  hvcc.insert(hvcc.end(), {1, 33, 0, 1, 0, static_cast<uint8_t>(nal.size())});
  hvcc.insert(hvcc.end(), nal.begin(), nal.end());
  return Box("hvcC", hvcc);
}

// An av1C box whose sequence header (a reduced still-picture one) declares width x height.
Bytes Av1cWithSequence(uint32_t width, uint32_t height) {
  BitWriter w;
  w.Put(0, 3), w.Put(1, 1), w.Put(1, 1), w.Put(0, 5);  // profile, still picture, reduced, level
  w.Put(15, 4), w.Put(15, 4), w.Put(width - 1, 16), w.Put(height - 1, 16);
  const Bytes payload = w.Take();
  Bytes av1c = {0x81, 0,    0,
                0,    0x0A, static_cast<uint8_t>(payload.size())};  // OBU: sequence header, sized
  av1c.insert(av1c.end(), payload.begin(), payload.end());
  return Box("av1C", av1c);
}

// Item 1 of `type` whose data, in idat, is `data`.
Bytes ItemInIdat(const char type[4], const Bytes& data) {
  Bytes infe = Box("infe", {2, 0, 0, 0, 0, 1, 0, 0});
  infe.insert(infe.end(), type, type + 4);
  infe.push_back(0);  // an empty name
  infe[3] = static_cast<uint8_t>(infe.size());
  const Bytes iinf = Box("iinf", Cat({{0, 1}, infe}), true);
  // iloc version 1: 4-byte offsets and lengths, no base offset; item 1 from idat.
  Bytes iloc = {1, 0, 0, 0, 0x44, 0x00, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1};
  Put32(iloc, 0), Put32(iloc, data.size());
  return Cat({iinf, Box("iloc", iloc), Box("idat", data)});
}

// An hvc1 item whose coded data starts with a sequence parameter set of width x height.
Bytes HevcItemWithSps(uint32_t width, uint32_t height) {
  const Bytes nal = SpsNal(width, height);
  Bytes data;
  Put32(data, nal.size());
  data.insert(data.end(), nal.begin(), nal.end());
  return ItemInIdat("hvc1", data);
}

// A grid or overlay item whose descriptor declares width x height.
Bytes CanvasItem(const char type[4], uint16_t width, uint16_t height) {
  // Version, flags and rows/columns (grid) or four fill values (overlay), then the size.
  Bytes descriptor(std::memcmp(type, "grid", 4) == 0 ? 4 : 10, 0);
  descriptor.insert(descriptor.end(),
                    {static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                     static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height)});
  return ItemInIdat(type, descriptor);
}

// `boxes` come first in meta (pitm), `associations` after ipco (ipma).
Bytes Meta(const Bytes& items, const Bytes& properties, const Bytes& boxes = {},
           const Bytes& associations = {}) {
  return Cat(
      {Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'}),
       Box("meta", Cat({boxes, items, Box("iprp", Cat({Box("ipco", properties), associations}))}),
           true)});
}
Bytes Pitm(uint8_t item) { return Box("pitm", {0, item}, true); }
Bytes Irot(uint8_t angle) { return Box("irot", {angle}); }
// An ipma box (version 0) giving `item` the ipco properties `indices` (counted from 1),
// each marked essential, in 2-byte fields with `wide`.
Bytes Ipma(uint8_t item, const std::vector<uint8_t>& indices, bool wide) {
  Bytes b = {0, 0, 0, static_cast<uint8_t>(wide ? 1 : 0)};
  Put32(b, 1);
  b.insert(b.end(), {0, item, static_cast<uint8_t>(indices.size())});
  for (uint8_t i : indices) {
    if (wide) b.push_back(0x80);
    b.push_back(static_cast<uint8_t>(wide ? i : 0x80 | i));
  }
  return Box("ipma", b);
}

// libheif would allocate what these declare (in hvcC, in an item's coded data, in a grid
// or overlay descriptor) before it compares them with the image sizes.
TEST(HeifBoxes, DeclaredSizesBeyondTheImageSizesAreRefusedFirst) {
  EXPECT_TRUE(DeclaredSizesFitTheBoxes(Meta({}, Cat({HvccWithSps(64, 64), Ispe(60, 60)})), {}));
  EXPECT_FALSE(
      DeclaredSizesFitTheBoxes(Meta({}, Cat({HvccWithSps(26980, 26482), Ispe(8, 6)})), {}));
  EXPECT_FALSE(DeclaredSizesFitTheBoxes(Meta({}, Cat({HvccWithSps(128, 64), Ispe(60, 60)})), {}));
  EXPECT_TRUE(
      DeclaredSizesFitTheBoxes(Meta({}, Cat({Av1cWithSequence(64, 64), Ispe(60, 60)})), {}));
  EXPECT_FALSE(
      DeclaredSizesFitTheBoxes(Meta({}, Cat({Av1cWithSequence(30000, 30000), Ispe(60, 60)})), {}));
  EXPECT_TRUE(DeclaredSizesFitTheBoxes(Meta(HevcItemWithSps(64, 64), Ispe(60, 60)), {}));
  EXPECT_FALSE(DeclaredSizesFitTheBoxes(Meta(HevcItemWithSps(16384, 16384), Ispe(60, 60)), {}));
  for (const char* type : {"grid", "iovl"}) {
    EXPECT_TRUE(DeclaredSizesFitTheBoxes(Meta(CanvasItem(type, 8, 6), Ispe(8, 6)), {})) << type;
    EXPECT_FALSE(DeclaredSizesFitTheBoxes(Meta(CanvasItem(type, 26980, 26482), Ispe(8, 6)), {}))
        << type;
  }
  // Within the boxes but over the pixel limit.
  DecodeLimits limits;
  limits.max_pixels = 1000;
  EXPECT_FALSE(
      DeclaredSizesFitTheBoxes(Meta({}, Cat({HvccWithSps(200, 200), Ispe(200, 200)})), limits));
  // What the encoders write passes.
  HeifOptions options;
  EXPECT_TRUE(DeclaredSizesFitTheBoxes(WriteHeif(options, 20, 12, Gradient, Opaque), {}));
  // A quarter-turned AV1 picture whose box holds the size it shows fits the box turned, and
  // only then; the limits still apply.
  const Bytes turned = Cat({Av1cWithSequence(200, 40), Ispe(40, 200), Irot(1)});
  EXPECT_TRUE(DeclaredSizesFitTheBoxes(Meta({}, turned, Pitm(1), Ipma(1, {1, 2, 3}, false)), {}));
  EXPECT_FALSE(DeclaredSizesFitTheBoxes(Meta({}, turned, Pitm(1), Ipma(1, {1, 2}, false)), {}));
  limits.max_pixels = 136;  // 137 x 1 shown at the least
  EXPECT_FALSE(
      DeclaredSizesFitTheBoxes(Meta({}, turned, Pitm(1), Ipma(1, {1, 2, 3}, false)), limits));
}

// libavif would scale a coded AV1 picture of another size than its ispe box to that size:
// only files whose pictures are exactly the size of a box go to it. The one other size read
// (by libheif) is the box's size turned, in a primary image that an irot turns a quarter.
TEST(HeifBoxes, Av1PicturesMustBeTheSizeOfAnImageBox) {
  struct Case {
    const char* name;
    Bytes file;
    Av1Sizes sizes;
  };
  const Bytes wide = Cat({Av1cWithSequence(40, 60), Ispe(60, 40)});
  auto turned = [&](uint8_t angle) { return Cat({wide, Irot(angle)}); };
  const Case cases[] = {
      {"the box's size", Meta({}, Cat({Av1cWithSequence(60, 40), Ispe(60, 40)})),
       Av1Sizes::kTheBoxes},
      {"a grid's tile", Meta({}, Cat({Av1cWithSequence(60, 40), Ispe(120, 80), Ispe(60, 40)})),
       Av1Sizes::kTheBoxes},
      {"the box's size, turned a quarter",
       Meta({}, Cat({Av1cWithSequence(60, 40), Ispe(60, 40), Irot(1)}), Pitm(1),
            Ipma(1, {1, 2, 3}, false)),
       Av1Sizes::kTheBoxes},
      {"within a coding block", Meta({}, Cat({Av1cWithSequence(64, 64), Ispe(60, 60)})),
       Av1Sizes::kOther},
      {"transposed, no irot", Meta({}, wide), Av1Sizes::kOther},
      {"transposed, irot 90", Meta({}, turned(1), Pitm(1), Ipma(1, {1, 2, 3}, false)),
       Av1Sizes::kTheBoxesTurned},
      {"transposed, irot 270, 2-byte indices",
       Meta({}, turned(3), Pitm(1), Ipma(1, {1, 2, 3}, true)), Av1Sizes::kTheBoxesTurned},
      {"transposed, irot 180", Meta({}, turned(2), Pitm(1), Ipma(1, {1, 2, 3}, false)),
       Av1Sizes::kOther},
      {"transposed, irot 90 not associated", Meta({}, turned(1), Pitm(1), Ipma(1, {1, 2}, false)),
       Av1Sizes::kOther},
      {"transposed, irot 90 of another item",
       Meta({}, turned(1), Pitm(2), Ipma(1, {1, 2, 3}, false)), Av1Sizes::kOther},
      {"transposed, irot 90, no primary item", Meta({}, turned(1), {}, Ipma(1, {1, 2, 3}, false)),
       Av1Sizes::kOther},
      {"a side off the transpose, irot 90",
       Meta({}, Cat({Av1cWithSequence(40, 61), Ispe(60, 40), Irot(1)}), Pitm(1),
            Ipma(1, {1, 2, 3}, false)),
       Av1Sizes::kOther},
      {"a cut ipma",
       [&] {
         Bytes file = Meta({}, turned(1), Pitm(1), Ipma(1, {1, 2, 3}, false));
         file[file.size() - 4] = 9;  // more associations than the box holds
         return file;
       }(),
       Av1Sizes::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(Av1SizesOf(c.file), c.sizes) << c.name;
}

// libheif 1.15 and older write the size a quarter turn shows into the image boxes of an
// AVIF, and read such files so: they read as libheif always read them, the same pixels as
// their well-formed twins (the same coded picture with the coded size in its boxes). No
// other disagreement is read, and such a file never reaches libavif.
TEST(HeifReader, QuarterTurnedAvifsWithTheShownSizeInTheirBoxesRead) {
  auto alpha = [](int x, int y) { return (x * 37 + y * 11) % 256; };
  struct Case {
    int orientation, width, height;
    bool alpha;
  };
  // Sides more than a coding block apart (100 x 12) too: the header check takes the box
  // turned.
  for (const Case& c : {Case{5, 20, 12, false}, Case{6, 20, 12, false}, Case{7, 20, 12, false},
                        Case{8, 20, 12, false}, Case{6, 100, 12, false}, Case{7, 12, 100, true},
                        Case{8, 20, 12, true}}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << ", " << c.width << " x "
                                      << c.height << (c.alpha ? ", alpha" : ""));
    HeifOptions o;
    o.avif = true, o.lossless = true, o.orientation = c.orientation, o.shown_size_in_ispe = true;
    const Bytes written = WriteHeif(o, c.width, c.height, Gradient, c.alpha ? alpha : Opaque);
    Bytes twin = written;
    TransposeIspe(twin);
    ASSERT_EQ(Av1SizesOf(written), Av1Sizes::kTheBoxesTurned);
    ASSERT_EQ(Av1SizesOf(twin), Av1Sizes::kTheBoxes);
    EXPECT_FALSE(DecodeAvif(written).has_value());
    const std::optional<Image> expected = DecodeHeif(twin);
    const std::optional<Image> image = DecodeHeif(written);
    ASSERT_TRUE(expected.has_value() && image.has_value());
    EXPECT_EQ(image->width, c.height);
    EXPECT_EQ(MaxDifference(*image, *expected), 0);
    DecodeLimits limits;
    limits.size_only = true;
    const std::optional<Image> size = DecodeHeif(written, limits);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, c.height);
    EXPECT_EQ(size->height, c.width);
    std::optional<Image> into = NewImage(c.height, c.width, {});
    ASSERT_TRUE(DecodeHeifInto(written, {}, into->View()));
    EXPECT_EQ(MaxDifference(*into, *expected), 0);
    const std::optional<AlphaPicture> kept = DecodeHeifAlpha(written);
    const std::optional<AlphaPicture> kept_twin = DecodeHeifAlpha(twin);
    ASSERT_TRUE(kept.has_value() && kept_twin.has_value());
    EXPECT_EQ(kept->bgra, kept_twin->bgra);
    // The limits hold on this path too.
    limits.max_pixels = static_cast<uint64_t>(c.width) * c.height - 1;
    EXPECT_FALSE(DecodeHeif(written, limits).has_value());
    limits.size_only = false;
    EXPECT_FALSE(DecodeHeif(written, limits).has_value());
    limits.max_pixels += 1;
    EXPECT_TRUE(DecodeHeif(written, limits).has_value());
    const Bytes cut(written.begin(), written.begin() + static_cast<ptrdiff_t>(written.size() / 2));
    EXPECT_FALSE(DecodeHeif(cut).has_value());
  }
  // The boxes turned in a picture that is not turned a quarter (no irot, or irot 180, with
  // and without imir): refused on every path.
  for (int orientation : {1, 2, 3, 4}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
    HeifOptions o;
    o.avif = true, o.lossless = true, o.orientation = orientation;
    Bytes file = WriteHeif(o, 20, 12, Gradient, Opaque);
    ASSERT_TRUE(DecodeHeif(file).has_value());
    TransposeIspe(file);
    EXPECT_EQ(Av1SizesOf(file), Av1Sizes::kOther);
    DecodeLimits limits;
    limits.size_only = true;
    EXPECT_FALSE(DecodeHeif(file, limits).has_value());
    EXPECT_FALSE(DecodeHeif(file).has_value());
    EXPECT_FALSE(DecodeHeifAlpha(file).has_value());
    for (const auto& [width, height] : {std::pair{20, 12}, std::pair{12, 20}}) {
      std::optional<Image> into = NewImage(width, height, {});
      EXPECT_FALSE(DecodeHeifInto(file, {}, into->View()));
    }
  }
}

}  // namespace
}  // namespace pictora::picture
