// JPEG through libjpeg-turbo: colour forms, EXIF orientation, header-only size, reduced
// decodes and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bitmap_pixels.h"
#include "platform/picture/exif.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/picture_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

// Four flat quadrants; their borders fall on 16-pixel block boundaries so that compression
// leaves the inner pixels of each quadrant close to its colour.
constexpr Bgr kTopLeft{0, 0, 255}, kTopRight{0, 255, 0}, kBottomLeft{255, 0, 0},
    kBottomRight{255, 255, 255};
Bgr Quadrants(int x, int y, int w, int h) {
  if (y < h / 2) return x < w / 2 ? kTopLeft : kTopRight;
  return x < w / 2 ? kBottomLeft : kBottomRight;
}

// Checks the pixels at least 3 away from quadrant borders and edges.
::testing::AssertionResult QuadrantsAre(const Image& image, Bgr tl, Bgr tr, Bgr bl, Bgr br,
                                        int tolerance) {
  const int w = image.width, h = image.height;
  return SamePixels(
      image, w, h,
      [&](int x, int y) -> Bgr {
        const bool near = std::abs(x - w / 2) < 3 || std::abs(y - h / 2) < 3 ||
                          std::abs(x - w / 2 + 1) < 3 || std::abs(y - h / 2 + 1) < 3;
        if (near) {
          const uint8_t* p = image.Row(y) + x * 3;
          return {p[0], p[1], p[2]};  // not checked
        }
        if (y < h / 2) return x < w / 2 ? tl : tr;
        return x < w / 2 ? bl : br;
      },
      tolerance);
}

uint8_t Grey(Bgr c) { return c.g; }  // the writer takes the green channel as the grey value

TEST(JpegReader, ColourFormsDecodeToTheirColours) {
  const struct {
    const char* name;
    JpegOptions options;
  } cases[] = {
      {"baseline YCbCr", {JpegColour::kYcc, false}},
      {"progressive YCbCr", {JpegColour::kYcc, true}},
      {"grey", {JpegColour::kGrey, false}},
      {"progressive grey", {JpegColour::kGrey, true}},
      {"Adobe CMYK (inverted)", {JpegColour::kCmykAdobe, false}},
      {"Adobe YCCK (inverted)", {JpegColour::kYcckAdobe, false}},
      {"plain CMYK", {JpegColour::kCmykPlain, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file =
        WriteJpeg(c.options, 64, 32, [](int x, int y) { return Quadrants(x, y, 64, 32); });
    const std::optional<Image> image = DecodeJpeg(file);
    ASSERT_TRUE(image.has_value());
    if (c.options.colour == JpegColour::kGrey) {
      auto g = [](Bgr q) {
        const uint8_t v = Grey(q);
        return Bgr{v, v, v};
      };
      EXPECT_TRUE(
          QuadrantsAre(*image, g(kTopLeft), g(kTopRight), g(kBottomLeft), g(kBottomRight), 4));
    } else {
      EXPECT_TRUE(QuadrantsAre(*image, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 8));
    }
  }
}

TEST(JpegReader, ExifOrientationsGiveTheViewersSizeAndCorners) {
  // Stored 64 x 32. Where each stored corner appears once the picture is shown as the
  // orientation says (TL, TR, BL, BR of the shown picture).
  const Bgr TL = kTopLeft, TR = kTopRight, BL = kBottomLeft, BR = kBottomRight;
  const struct {
    int orientation;
    Bgr tl, tr, bl, br;
  } cases[] = {
      {1, TL, TR, BL, BR},  // as stored
      {2, TR, TL, BR, BL},  // mirrored left-right
      {3, BR, BL, TR, TL},  // turned 180 degrees
      {4, BL, BR, TL, TR},  // mirrored top-bottom
      {5, TL, BL, TR, BR},  // transposed
      {6, BL, TL, BR, TR},  // stored turned left: shown turned 90 degrees clockwise
      {7, BR, TR, BL, TL},  // transversed
      {8, TR, BR, TL, BL},  // stored turned right: shown turned 90 degrees counter-clockwise
  };
  for (bool big_endian : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << "orientation " << c.orientation << (big_endian ? " MM" : " II"));
      JpegOptions options;
      options.orientation = c.orientation;
      options.big_endian_exif = big_endian;
      const Bytes file =
          WriteJpeg(options, 64, 32, [](int x, int y) { return Quadrants(x, y, 64, 32); });
      const std::optional<JpegInfo> info = ReadJpegInfo(file);
      ASSERT_TRUE(info.has_value());
      EXPECT_EQ(info->orientation, c.orientation);
      const bool swapped = c.orientation >= 5;
      EXPECT_EQ(info->width, swapped ? 32 : 64);
      EXPECT_EQ(info->height, swapped ? 64 : 32);
      const std::optional<Image> image = DecodeJpeg(file);
      ASSERT_TRUE(image.has_value());
      EXPECT_TRUE(QuadrantsAre(*image, c.tl, c.tr, c.bl, c.br, 8));
    }
  }
}

TEST(JpegReader, ReducedDecodesHaveLibjpegsSizesAndKeepTheOrientation) {
  JpegOptions options;
  options.orientation = 6;
  const Bytes file =
      WriteJpeg(options, 130, 66, [](int x, int y) { return Quadrants(x, y, 130, 66); });
  const std::optional<JpegInfo> info = ReadJpegInfo(file);
  ASSERT_TRUE(info.has_value());
  const struct {
    uint32_t denominator;
    int32_t width, height;  // shown: ceil(66 / d) x ceil(130 / d)
  } cases[] = {{1, 66, 130}, {2, 33, 65}, {4, 17, 33}, {8, 9, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.denominator);
    int32_t w, h;
    ReducedJpegSize(*info, c.denominator, &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    std::optional<Image> image = NewImage(w, h, {});
    ASSERT_TRUE(DecodeJpegInto(file, *info, c.denominator, image->View()));
    // The stored bottom-left quadrant is shown top-left, the stored top-right bottom-right.
    const uint8_t* tl = image->Row(0);
    const uint8_t* br = image->Row(h - 1) + (w - 1) * 3;
    EXPECT_NEAR(tl[0], kBottomLeft.b, 12);
    EXPECT_NEAR(tl[2], kBottomLeft.r, 12);
    EXPECT_NEAR(br[1], kTopRight.g, 12);
    EXPECT_NEAR(br[2], kTopRight.r, 12);
  }
  std::optional<Image> wrong = NewImage(10, 10, {});
  EXPECT_FALSE(DecodeJpegInto(file, *info, 3, wrong->View()));
  EXPECT_FALSE(DecodeJpegInto(file, *info, 2, wrong->View()));
}

// The offset of the SOF0 segment's height field.
size_t FrameSizeAt(const Bytes& file) {
  for (size_t i = 2; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) return i + 5;
  }
  return 0;
}

Bytes WithFrameSize(Bytes file, uint16_t width, uint16_t height) {
  const size_t at = FrameSizeAt(file);
  file[at] = static_cast<uint8_t>(height >> 8), file[at + 1] = static_cast<uint8_t>(height);
  file[at + 2] = static_cast<uint8_t>(width >> 8), file[at + 3] = static_cast<uint8_t>(width);
  return file;
}

TEST(JpegReader, SizeComesFromTheHeaderAloneWithinTheLimit) {
  const Bytes file = WriteJpeg({}, 16, 16, [](int, int) { return Bgr{1, 2, 3}; });
  // 16,000 x 16,000 is exactly the limit: the header is read without any decoding.
  const std::optional<JpegInfo> at_limit = ReadJpegInfo(WithFrameSize(file, 16000, 16000));
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->width, 16000);
  EXPECT_FALSE(ReadJpegInfo(WithFrameSize(file, 16001, 16000)).has_value());
  EXPECT_FALSE(ReadJpegInfo(file, DecodeLimits{255}).has_value());
  // Decoding those claimed rows from 16 x 16 worth of data fails cleanly.
  EXPECT_FALSE(DecodeJpeg(WithFrameSize(file, 2000, 2000)).has_value());
}

TEST(JpegReader, DamagedFilesGiveNoPicture) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    JpegOptions options;
    options.progressive = progressive;
    options.orientation = 6;
    const Bytes file =
        WriteJpeg(options, 48, 40, [](int x, int y) { return Quadrants(x, y, 48, 40); });
    const std::optional<Image> whole = DecodeJpeg(file);
    ASSERT_TRUE(whole.has_value());
    // Cut inside the header: no size. Cut inside the scan data: the size (the header is
    // whole) but no pixels. Only the end marker lost: every pixel, the same as with it.
    for (const Bytes& cut : Truncations(file)) {
      SCOPED_TRACE(cut.size());
      if (cut.size() >= file.size() - 2) {
        const std::optional<Image> read = DecodeJpeg(cut);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->pixels, whole->pixels);
        continue;
      }
      if (cut.size() <= 20) {
        EXPECT_FALSE(ReadJpegInfo(cut).has_value());
      }
      EXPECT_FALSE(DecodeJpeg(cut).has_value());
    }
    // The scan cut short but the end marker kept: the data runs out inside the scan.
    Bytes holed(file.begin(), file.begin() + static_cast<ptrdiff_t>(file.size() * 2 / 3));
    holed.push_back(0xFF), holed.push_back(0xD9);
    EXPECT_TRUE(ReadJpegInfo(holed).has_value());
    EXPECT_FALSE(DecodeJpeg(holed).has_value());
    EXPECT_FALSE(DecodeJpeg(WithFrameSize(file, 0, 40)).has_value());
    Bytes bad_marker = file;
    bad_marker[3] = 0x00;  // FF D8 FF 00: no segment
    EXPECT_FALSE(DecodeJpeg(bad_marker).has_value());
  }
}

// A grey baseline JPEG made by hand, quantised by 1, whose blocks are the bits given: a
// DC table of the one code 0 (no difference) and an AC table of the codes 0 (end of
// block) and 10 (one coefficient of 1 bit). Codes beginning 11 are not in the table.
Bytes HandMadeGreyJpeg(int width, int height, const std::string& scan_bits) {
  Bytes file = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  file.insert(file.end(), 64, 1);
  const uint8_t w_hi = uint8_t(width >> 8), w_lo = uint8_t(width), h_hi = uint8_t(height >> 8),
                h_lo = uint8_t(height);
  file.insert(file.end(),
              {0xFF, 0xC0, 0x00, 0x0B, 0x08, h_hi, h_lo, w_hi, w_lo, 0x01, 0x01, 0x11, 0x00});
  // DHT: class/number, then 16 counts of codes by length, then the symbols.
  file.insert(file.end(),
              {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
  file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x15, 0x10, 1, 1, 0, 0, 0,    0,   0,
                           0,    0,    0,    0,    0,    0, 0, 0, 0, 0x00, 0x01});
  file.insert(file.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  std::string bits = scan_bits;
  while (bits.size() % 8 != 0) bits.push_back('1');  // the last byte's padding
  for (size_t i = 0; i < bits.size(); i += 8) {
    const uint8_t byte = static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2));
    file.push_back(byte);
    if (byte == 0xFF) file.push_back(0x00);
  }
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

// Entropy data that a decoder can only read by guessing gives no picture at any scale,
// also when the damage leaves the rest of the scan in step: the data of a scan's last
// block followed by stray bytes before the end marker, and a code that is not in its
// table (read from memory, libjpeg's fast path would take it for an end of block
// without a word).
TEST(JpegReader, CorruptEntropyDataGivesNoPicture) {
  // Over half a megapixel, so that the reader's 1/8 decode tries its own fast decode first;
  // 8,192 blocks of two bits: plenty of data after the damage.
  constexpr int kW = 1024, kH = 512;
  std::string blocks;
  for (int i = 0; i < kW * kH / 64; ++i) blocks += "00";
  const Bytes clean = HandMadeGreyJpeg(kW, kH, blocks);
  // Block 10's end of block becomes a 17-bit run that is no code (libjpeg takes 17 bits
  // for it), so every later block is read in step.
  const Bytes bad_code =
      HandMadeGreyJpeg(kW, kH, blocks.substr(0, 21) + "11000000000000000" + blocks.substr(22));
  const Bytes photo = WriteJpeg({}, kW, kH, [](int x, int y) { return Quadrants(x, y, kW, kH); });
  Bytes stray = photo;
  stray.insert(stray.end() - 2, 40, 0x5A);
  const struct {
    const char* name;
    const Bytes& good;
    const Bytes& damaged;
  } cases[] = {{"a code not in the table", clean, bad_code},
               {"bytes before the end marker", photo, stray}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DecodeJpeg(c.good).has_value());
    EXPECT_FALSE(DecodeJpeg(c.damaged).has_value());
    const std::optional<JpegInfo> info = ReadJpegInfo(c.damaged);
    ASSERT_TRUE(info.has_value());  // the header is whole
    for (const uint32_t denominator : {2u, 8u}) {
      int32_t w, h;
      ReducedJpegSize(*info, denominator, &w, &h);
      std::optional<Image> reduced = NewImage(w, h, DecodeLimits{});
      EXPECT_FALSE(DecodeJpegInto(c.damaged, *info, denominator, reduced->View()))
          << "1/" << denominator;
    }
    std::optional<Image> part = NewImage(8, 8, DecodeLimits{});
    EXPECT_EQ(DecodeJpegRegion(c.damaged, *info, 0, 0, part->View()), std::optional<bool>(false));
  }
}

// The picture the part and row decoders are checked on: a size of no whole MCU in either
// direction, with a pattern that differs in every pixel.
constexpr int kPartsWidth = 203, kPartsHeight = 157;
Bgr PartsPixel(int x, int y) {
  return Bgr{uint8_t(x * 5 + y * y % 37), uint8_t((x * y) % 251), uint8_t(y * 3 + (x % 7) * 20)};
}
// One way of writing that picture: its colour, sampling factors and scan order.
struct SamplingVariant {
  const char* name;
  JpegColour colour;
  int h, v;
  bool progressive;
};

// A part of a picture decoded alone has exactly the whole decode's pixels, whatever the
// sampling, at every edge; damaged data anywhere in the file still fails it; pictures it
// cannot do alone are left to the whole decode.
TEST(JpegReader, RegionDecodesGiveTheWholeDecodesPixels) {
  constexpr int kW = kPartsWidth, kH = kPartsHeight;
  const PixelFn pixel = PartsPixel;
  const SamplingVariant variants[] = {{"4:2:0", JpegColour::kYcc, 2, 2, false},
                                      {"4:2:2", JpegColour::kYcc, 2, 1, false},
                                      {"4:4:0", JpegColour::kYcc, 1, 2, false},
                                      {"4:4:4", JpegColour::kYcc, 1, 1, false},
                                      {"progressive 4:2:0", JpegColour::kYcc, 2, 2, true},
                                      {"grey", JpegColour::kGrey, 1, 1, false}};
  struct Region {
    int x, y, w, h;
  } regions[] = {{0, 0, kW, kH},    {0, 0, 1, 1},     {kW - 1, kH - 1, 1, 1}, {37, 21, 50, 40},
                 {100, 0, 103, kH}, {1, 150, 200, 7}, {64, 48, 16, 16},       {0, 77, kW, 1}};
  for (const SamplingVariant& variant : variants) {
    SCOPED_TRACE(variant.name);
    JpegOptions options;
    options.colour = variant.colour;
    options.luma_h = variant.h, options.luma_v = variant.v;
    options.progressive = variant.progressive;
    const Bytes file = WriteJpeg(options, kW, kH, pixel);
    const std::optional<JpegInfo> info = ReadJpegInfo(file);
    const std::optional<Image> whole = DecodeJpeg(file);
    ASSERT_TRUE(info.has_value() && whole.has_value());
    for (const Region& r : regions) {
      SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h << " at " << r.x << "," << r.y);
      std::optional<Image> part = NewImage(r.w, r.h, DecodeLimits{});
      ASSERT_TRUE(part.has_value());
      ASSERT_EQ(DecodeJpegRegion(file, *info, r.x, r.y, part->View()), std::optional<bool>(true));
      for (int y = 0; y < r.h; ++y) {
        ASSERT_EQ(std::memcmp(part->Row(y), whole->Row(r.y + y) + 3 * r.x, 3 * size_t(r.w)), 0)
            << "row " << y;
      }
    }
    // Data damaged below the region, or above it, fails the region too.
    Bytes holed(file.begin(), file.begin() + static_cast<ptrdiff_t>(file.size() * 2 / 3));
    holed.push_back(0xFF), holed.push_back(0xD9);
    std::optional<Image> top = NewImage(10, 10, DecodeLimits{});
    EXPECT_EQ(DecodeJpegRegion(holed, *info, 0, 0, top->View()), std::optional<bool>(false));
    Bytes garbled = file;
    for (size_t i = file.size() / 3; i < file.size() / 3 + 40; ++i) garbled[i] = 0xFF;
    if (!DecodeJpeg(garbled).has_value()) {
      EXPECT_EQ(DecodeJpegRegion(garbled, *info, kW - 10, kH - 10, top->View()),
                std::optional<bool>(false));
    }
  }
  // Turned by its orientation, or in four channels: left to the whole decode.
  JpegOptions turned;
  turned.orientation = 6;
  const Bytes turned_file = WriteJpeg(turned, 40, 30, pixel);
  JpegOptions inks;
  inks.colour = JpegColour::kCmykAdobe;
  const Bytes cmyk_file = WriteJpeg(inks, 40, 30, pixel);
  for (const Bytes* file : {&turned_file, &cmyk_file}) {
    std::optional<Image> part = NewImage(4, 4, DecodeLimits{});
    part->pixels.assign(part->pixels.size(), 0xA5);
    EXPECT_EQ(DecodeJpegRegion(*file, *ReadJpegInfo(*file), 1, 1, part->View()), std::nullopt);
    EXPECT_EQ(part->pixels, std::vector<uint8_t>(part->pixels.size(), 0xA5));
  }
}

// Reads the rows of `rows` in bands of `band` into `out`; false when a read or the finish
// fails.
bool ReadInBands(JpegRowDecoder& rows, int32_t band, Image& out) {
  for (int32_t done = 0; done < out.height; done += band) {
    if (!rows.Read(out.View().Sub(0, done, out.width, std::min(band, out.height - done))))
      return false;
  }
  return rows.Finish();
}

// The row decoder gives the whole decode's pixels, of all of the picture or of a part, in
// bands of any height; damaged data anywhere fails it, at a read or at the finish; what
// it cannot do (a turned picture, a part of a CMYK one, bytes without their end marker)
// it leaves to the other decodes.
TEST(JpegReader, RowDecoderGivesTheWholeDecodesPixels) {
  constexpr int kW = kPartsWidth, kH = kPartsHeight;
  const PixelFn pixel = PartsPixel;
  const SamplingVariant variants[] = {{"4:2:0", JpegColour::kYcc, 2, 2, false},
                                      {"4:2:2", JpegColour::kYcc, 2, 1, false},
                                      {"progressive 4:2:0", JpegColour::kYcc, 2, 2, true},
                                      {"grey", JpegColour::kGrey, 1, 1, false},
                                      {"Adobe CMYK", JpegColour::kCmykAdobe, 1, 1, false}};
  struct Region {
    int x, y, w, h;
  } regions[] = {{0, 0, kW, kH}, {37, 21, 50, 40}, {100, 0, 103, kH}, {0, 77, kW, 1}};
  for (const SamplingVariant& variant : variants) {
    SCOPED_TRACE(variant.name);
    JpegOptions options;
    options.colour = variant.colour;
    options.luma_h = variant.h, options.luma_v = variant.v;
    options.progressive = variant.progressive;
    const Bytes file = WriteJpeg(options, kW, kH, pixel);
    const std::optional<JpegInfo> info = ReadJpegInfo(file);
    const std::optional<Image> whole = DecodeJpeg(file);
    ASSERT_TRUE(info.has_value() && whole.has_value());
    for (const Region& r : regions) {
      const bool part = r.w != kW || r.h != kH;
      for (const int32_t band : {1, 7, 16, kH}) {
        SCOPED_TRACE(::testing::Message()
                     << r.w << "x" << r.h << " at " << r.x << "," << r.y << ", bands of " << band);
        std::unique_ptr<JpegRowDecoder> rows =
            JpegRowDecoder::Open(file, *info, r.x, r.y, r.w, r.h);
        if (part && variant.colour == JpegColour::kCmykAdobe) {
          EXPECT_EQ(rows, nullptr);
          continue;
        }
        ASSERT_NE(rows, nullptr);
        std::optional<Image> out = NewImage(r.w, r.h, DecodeLimits{});
        ASSERT_TRUE(ReadInBands(*rows, band, *out));
        for (int y = 0; y < r.h; ++y) {
          ASSERT_EQ(std::memcmp(out->Row(y), whole->Row(r.y + y) + 3 * r.x, 3 * size_t(r.w)), 0)
              << "row " << y;
        }
        EXPECT_FALSE(rows->Read(out->View().Sub(0, 0, r.w, 1))) << "no rows are left";
      }
    }
    // Cut short below every region, and stray bytes before the end marker.
    Bytes holed(file.begin(), file.begin() + static_cast<ptrdiff_t>(file.size() * 2 / 3));
    holed.push_back(0xFF), holed.push_back(0xD9);
    Bytes stray = file;
    stray.insert(stray.end() - 2, 40, 0x5A);
    for (const Bytes* damaged : {&holed, &stray}) {
      for (const Region& r : {regions[0], regions[1]}) {
        std::unique_ptr<JpegRowDecoder> rows =
            JpegRowDecoder::Open(*damaged, *info, r.x, r.y, r.w, r.h);
        if (rows == nullptr) continue;  // a part of a CMYK picture
        std::optional<Image> out = NewImage(r.w, r.h, DecodeLimits{});
        EXPECT_FALSE(ReadInBands(*rows, 16, *out))
            << (damaged == &holed ? "cut short" : "stray bytes");
      }
    }
  }
  JpegOptions turned;
  turned.orientation = 6;
  const Bytes turned_file = WriteJpeg(turned, 40, 30, pixel);
  EXPECT_EQ(JpegRowDecoder::Open(turned_file, *ReadJpegInfo(turned_file), 0, 0, 30, 40), nullptr);
  const Bytes plain = WriteJpeg({}, 40, 30, pixel);
  const Bytes unended(plain.begin(), plain.end() - 2);
  EXPECT_EQ(JpegRowDecoder::Open(unended, *ReadJpegInfo(plain), 0, 0, 40, 30), nullptr);
  EXPECT_EQ(JpegRowDecoder::Open(plain, *ReadJpegInfo(plain), 1, 0, 40, 30), nullptr) << "outside";
}

TEST(ExifParser, ReadsTheOrientationTagAndRefusesWhatDoesNotHoldTogether) {
  auto tiff = [](std::vector<uint8_t> b) { return b; };
  // II, 42, IFD at 8, one entry: 0x0112 SHORT count 1 value 6.
  const std::vector<uint8_t> good =
      tiff({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0});
  EXPECT_EQ(ExifOrientation(good), 6);
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } damage[] = {
      {"byte order", 0, 'X'}, {"magic", 2, 43},        {"IFD past the end", 4, 200},
      {"no entries", 8, 0},   {"other tag", 10, 0x13}, {"wrong type", 12, 7},
      {"count 2", 14, 2},     {"value 9", 18, 9},      {"value 0", 18, 0},
  };
  for (const auto& d : damage) {
    std::vector<uint8_t> b = good;
    b[d.at] = d.value;
    EXPECT_EQ(ExifOrientation(b), 1) << d.name;
  }
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_EQ(ExifOrientation(std::span(good.data(), n)), 1) << n;
  }
}

// A JPEG takes in at most the scan limit's scans: 100 by default, fewer when lowered. Each
// scan is a pass over the picture's coefficients, so a file of thousands of tiny scans
// would cost out of all proportion to its size.
TEST(JpegReader, StopsPastTheScanLimit) {
  const auto pixel = [](int x, int y) { return Bgr{uint8_t(x * 9), uint8_t(y * 7), 50}; };
  const struct {
    int scans;
    uint32_t limit;
    bool read;
  } cases[] = {{100, 100, true}, {101, 100, false}, {11, 11, true}, {12, 11, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scans << " scans, limit " << c.limit);
    JpegOptions options;
    options.scans = c.scans;
    const Bytes file = WriteJpeg(options, 24, 16, pixel);
    int sos = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) sos += file[i] == 0xFF && file[i + 1] == 0xDA;
    ASSERT_EQ(sos, c.scans);
    const ResourceLimits saved = CurrentLimits();
    ResourceLimits lowered = saved;
    lowered.max_scans = c.limit;
    ASSERT_TRUE(SetLimits(lowered));
    EXPECT_TRUE(ReadJpegInfo(file).has_value());  // the header is read whatever the scans
    EXPECT_EQ(DecodeJpeg(file).has_value(), c.read);
    SetLimits(saved);
  }
}

}  // namespace
}  // namespace pictora::picture
