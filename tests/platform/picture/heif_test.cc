// HEIC and AVIF through libheif: the primary image as shown (each orientation), alpha over
// white, 10-bit pictures, the size from the boxes alone, and what is refused.
#include <gtest/gtest.h>

#include <cstring>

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

Bytes Meta(const Bytes& items, const Bytes& properties) {
  return Cat({Box("ftyp", {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1'}),
              Box("meta", Cat({items, Box("iprp", Box("ipco", properties))}), true)});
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
}

// libavif would scale a coded AV1 picture of another size than its ispe box to that size:
// such files are refused, even within a coding block.
TEST(HeifBoxes, Av1PicturesMustBeTheSizeOfAnImageBox) {
  EXPECT_TRUE(Av1SizesMatchTheBoxes(Meta({}, Cat({Av1cWithSequence(60, 40), Ispe(60, 40)}))));
  EXPECT_TRUE(Av1SizesMatchTheBoxes(
      Meta({}, Cat({Av1cWithSequence(60, 40), Ispe(120, 80), Ispe(60, 40)}))));  // a grid's tile
  EXPECT_FALSE(Av1SizesMatchTheBoxes(Meta({}, Cat({Av1cWithSequence(64, 64), Ispe(60, 60)}))));
  EXPECT_FALSE(Av1SizesMatchTheBoxes(Meta({}, Cat({Av1cWithSequence(40, 60), Ispe(60, 40)}))));
  // An AVIF of libheif 1.15, turned a quarter, as written: the shown size in its ispe box.
  HeifOptions options;
  options.avif = true, options.orientation = 6;
  Bytes file = WriteHeif(options, 20, 12, Gradient, Opaque);
  EXPECT_TRUE(Av1SizesMatchTheBoxes(file));
  for (size_t at = 0; at + 16 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, "ispe", 4) == 0) {
      for (size_t i = 0; i < 4; ++i) std::swap(file[at + 8 + i], file[at + 12 + i]);
    }
  }
  EXPECT_FALSE(Av1SizesMatchTheBoxes(file));
  EXPECT_FALSE(DecodeHeif(file).has_value());
}

}  // namespace
}  // namespace pictora::picture
