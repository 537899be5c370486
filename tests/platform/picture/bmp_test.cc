// The project's own BMP and ICO/CUR readers on files made by the fixture writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/picture/picture_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

constexpr int kW = 7, kH = 5;  // odd width: every row needs padding

std::vector<Bgr> Palette(int n) {
  std::vector<Bgr> p;
  for (int i = 0; i < n; ++i) {
    p.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16),
                 static_cast<uint8_t>((i * 37) % 256)});
  }
  return p;
}

uint32_t Index(int x, int y, int n) { return static_cast<uint32_t>((x + 3 * y) % n); }

Bgr TrueColour(int x, int y) {
  return {static_cast<uint8_t>(200 - x * 20), static_cast<uint8_t>(y * 60),
          static_cast<uint8_t>(x * 36)};
}
uint32_t Rgb24(int x, int y) {
  const Bgr c = TrueColour(x, y);
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}
uint8_t Scale(uint32_t v, uint32_t max) { return static_cast<uint8_t>((v * 255 + max / 2) / max); }

struct BmpCase {
  const char* name;
  BmpOptions options;
  std::function<uint32_t(int, int)> value;
  PixelFn expected;
};

std::vector<BmpCase> BmpCases() {
  std::vector<BmpCase> cases;
  auto indexed = [&](const char* name, uint32_t header, uint16_t bits, uint32_t compression,
                     int colours, int used) {
    BmpOptions s;
    s.header_size = header, s.bits = bits, s.compression = compression;
    s.colors_used = static_cast<uint32_t>(used);
    s.palette = Palette(used != 0 ? used : colours);
    const std::vector<Bgr> table = s.palette;
    // Indices run over all `colours`; those past a short table read black.
    cases.push_back({name, s, [=](int x, int y) { return Index(x, y, colours); },
                     [=](int x, int y) {
                       const uint32_t i = Index(x, y, colours);
                       return i < table.size() ? table[i] : Bgr{};
                     }});
  };
  indexed("1 bit", 40, 1, 0, 2, 0);
  indexed("4 bits", 40, 4, 0, 16, 0);
  indexed("8 bits, 16 colours in the table", 40, 8, 0, 16, 16);
  indexed("8 bits, table shorter than the indices", 40, 8, 0, 9, 5);
  indexed("RLE8", 40, 8, 1, 16, 16);
  indexed("RLE4", 40, 4, 2, 16, 0);
  indexed("OS/2 core header, 8 bits, short table", 12, 8, 0, 16, 16);
  indexed("OS/2 2.x header, 4 bits", 64, 4, 0, 16, 0);

  auto truecolour = [&](const char* name, BmpOptions s, std::function<uint32_t(int, int)> value,
                        PixelFn expected) {
    cases.push_back({name, std::move(s), std::move(value), std::move(expected)});
  };
  BmpOptions s24;
  s24.bits = 24;
  truecolour("24 bits", s24, Rgb24, TrueColour);
  BmpOptions down = s24;
  down.top_down = true;
  truecolour("24 bits, top-down rows", down, Rgb24, TrueColour);
  BmpOptions core24 = s24;
  core24.header_size = 12;
  truecolour("OS/2 core header, 24 bits", core24, Rgb24, TrueColour);
  BmpOptions v4 = s24;
  v4.header_size = 108;
  truecolour("V4 header, 24 bits", v4, Rgb24, TrueColour);
  BmpOptions s32;
  s32.bits = 32;
  // The fourth byte of a plain 32-bit bitmap is unused (here 0): the pixels are opaque.
  truecolour("32 bits", s32, Rgb24, TrueColour);

  auto five = [](int x, int y) {
    return Bgr{static_cast<uint8_t>(31 - x * 4), static_cast<uint8_t>(y * 7),
               static_cast<uint8_t>(x * 4)};
  };
  BmpOptions s555;
  s555.bits = 16;
  truecolour(
      "16 bits 5-5-5", s555,
      [=](int x, int y) {
        const Bgr c = five(x, y);
        return uint32_t{c.r} << 10 | uint32_t{c.g} << 5 | c.b;
      },
      [=](int x, int y) {
        const Bgr c = five(x, y);
        return Bgr{Scale(c.b, 31), Scale(c.g, 31), Scale(c.r, 31)};
      });
  BmpOptions s565 = s555;
  s565.compression = 3;
  s565.masks[0] = 0xF800, s565.masks[1] = 0x07E0, s565.masks[2] = 0x001F;
  truecolour(
      "16 bits 5-6-5 bit fields", s565,
      [=](int x, int y) {
        const Bgr c = five(x, y);
        return uint32_t{c.r} << 11 | uint32_t(c.g * 2) << 5 | c.b;
      },
      [=](int x, int y) {
        const Bgr c = five(x, y);
        return Bgr{Scale(c.b, 31), Scale(c.g * 2u, 63), Scale(c.r, 31)};
      });
  BmpOptions rgba = s32;
  rgba.compression = 3;
  rgba.masks[0] = 0x000000FF, rgba.masks[1] = 0x0000FF00, rgba.masks[2] = 0x00FF0000;
  truecolour(
      "32 bits, bit fields in R G B order", rgba,
      [](int x, int y) {
        const Bgr c = TrueColour(x, y);
        return uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | c.r;
      },
      TrueColour);
  BmpOptions v5 = s32;
  v5.header_size = 124, v5.compression = 3;
  v5.masks[0] = 0xFF0000, v5.masks[1] = 0xFF00, v5.masks[2] = 0xFF, v5.masks[3] = 0xFF000000;
  truecolour(
      "32 bits with alpha (V5 header), over white", v5,
      [](int x, int y) { return static_cast<uint32_t>(x * 40) << 24 | Rgb24(x, y); },
      [](int x, int y) {
        const Bgr c = TrueColour(x, y);
        return Bgr{OverWhite8(c.b, x * 40), OverWhite8(c.g, x * 40), OverWhite8(c.r, x * 40)};
      });
  return cases;
}

TEST(BmpReader, EveryVariantDecodesToItsPixels) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = WriteBmp(c.options, kW, kH, c.value);
    ASSERT_EQ(DetectFormat(file), Format::kBmp);
    const std::optional<Image> image = DecodeBmp(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, kW, kH, c.expected));
  }
}

TEST(BmpReader, EveryTruncatedCopyGivesNoPicture) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    for (const Bytes& cut : Truncations(WriteBmp(c.options, kW, kH, c.value))) {
      EXPECT_FALSE(DecodeBmp(cut).has_value()) << cut.size() << " bytes";
    }
  }
}

// The straight copy into bitmap rows takes exactly the uncompressed 24-bit files (whole),
// gives DecodeBmp's pixels with zero padding, and writes nothing for any other file. The
// same files, and only they, show DecodeBmp's pixels where they lie in the bytes.
TEST(BmpReader, PlainTrueColourCopiesStraightIntoRows) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = WriteBmp(c.options, kW, kH, c.value);
    std::vector<Bytes> files = Truncations(file);
    files.push_back(file);
    for (const Bytes& bytes : files) {
      const uint32_t stride = (3 * kW + 3) & ~3u;
      std::vector<uint8_t> rows(size_t{stride} * kH, 0xA5);
      const auto view =
          pixels::PixelView::Of(rows.data() + size_t{stride} * (kH - 1), kW, kH,
                                -static_cast<ptrdiff_t>(stride), pixels::PixelFormat::kBgr24);
      const bool copied = CopyPlainBmp24(bytes, DecodeLimits(), view);
      const std::optional<pixels::ConstPixelView> in_place = PlainBmp24Rows(bytes, DecodeLimits());
      const bool plain = c.options.bits == 24 && bytes.size() == file.size();
      ASSERT_EQ(copied, plain) << bytes.size() << " bytes";
      ASSERT_EQ(in_place.has_value(), plain) << bytes.size() << " bytes";
      if (!copied) {
        EXPECT_EQ(rows, std::vector<uint8_t>(rows.size(), 0xA5));
        continue;
      }
      const std::optional<Image> image = DecodeBmp(bytes);
      ASSERT_TRUE(image.has_value());
      ASSERT_EQ(in_place->width, kW);
      ASSERT_EQ(in_place->height, kH);
      EXPECT_EQ(in_place->bottom_up(), !c.options.top_down);
      for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(std::memcmp(view.Row(y), image->Row(y), 3 * kW), 0) << y;
        for (uint32_t b = 3 * kW; b < stride; ++b) EXPECT_EQ(view.Row(y)[b], 0) << y;
        const uint8_t* row = in_place->Row(y);
        ASSERT_TRUE(row >= bytes.data() && row + stride <= bytes.data() + bytes.size()) << y;
        EXPECT_EQ(std::memcmp(row, image->Row(y), 3 * kW), 0) << y;
      }
      // Over the pixel limit neither reads the rows.
      EXPECT_FALSE(PlainBmp24Rows(bytes, DecodeLimits{uint64_t{kW} * kH - 1}).has_value());
      EXPECT_FALSE(CopyPlainBmp24(bytes, DecodeLimits{uint64_t{kW} * kH - 1}, view));
    }
  }
}

// A BMP file's header followed by hand-made RLE8 codes.
Bytes WithRle8Data(int width, int height, const Bytes& codes) {
  BmpOptions s;
  s.bits = 8, s.compression = 1, s.colors_used = 3, s.palette = Palette(3);
  Bytes file = WriteBmp(s, width, height, [](int, int) { return 0u; });
  file.resize(file[10] | (file[11] << 8));
  file.insert(file.end(), codes.begin(), codes.end());
  return file;
}

TEST(BmpReader, RleDeltasAndEarlyEndLeaveTheFirstColour) {
  // Bottom row: two pixels of index 1; a delta of (1, 1) to x = 3 of the next row up, one
  // pixel of index 2 there, then end of bitmap.
  const Bytes file = WithRle8Data(4, 3, {2, 1, 0, 2, 1, 1, 1, 2, 0, 1});
  const std::optional<Image> image = DecodeBmp(file);
  ASSERT_TRUE(image.has_value());
  const std::vector<Bgr> p = Palette(3);
  EXPECT_TRUE(SamePixels(*image, 4, 3, [&](int x, int y) {
    if (y == 2 && x < 2) return p[1];
    if (y == 1 && x == 3) return p[2];
    return p[0];
  }));
  // Runs past the row's end are clipped, not wrapped.
  const std::optional<Image> wide = DecodeBmp(WithRle8Data(2, 1, {5, 1, 0, 1}));
  ASSERT_TRUE(wide.has_value());
  EXPECT_TRUE(SamePixels(*wide, 2, 1, [&](int, int) { return p[1]; }));
}

// Patches a 32-bit little-endian field of a file.
Bytes Patched(Bytes file, size_t at, uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) file.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
  return file;
}

TEST(BmpReader, MalformedHeadersGiveNoPicture) {
  BmpOptions s;
  const Bytes good = WriteBmp(s, kW, kH, Rgb24);
  ASSERT_TRUE(DecodeBmp(good).has_value());
  BmpOptions fields;
  fields.bits = 16, fields.compression = 3;
  fields.masks[0] = 0x0F0F, fields.masks[1] = 0x00F0, fields.masks[2] = 0xF000;  // red has a gap
  BmpOptions rle = s;
  rle.bits = 8, rle.compression = 1, rle.palette = Palette(4);
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"unknown header size", Patched(good, 14, 200)},
      {"width 0", Patched(good, 18, 0)},
      {"height 0", Patched(good, 22, 0)},
      {"height INT32_MIN", Patched(good, 22, 0x80000000u)},
      {"7 bits per pixel", Patched(good, 28, 7, 2)},
      {"JPEG inside a BMP", Patched(good, 30, 4)},
      {"RLE8 with 24 bits", Patched(good, 30, 1)},
      {"pixels said to start past the end", Patched(good, 10, 100000)},
      {"pixels said to start inside the header", Patched(good, 10, 20)},
      {"more rows than the bytes hold", Patched(good, 22, 60000)},
      {"60000 x 60000 in a small file", Patched(Patched(good, 18, 60000), 22, 60000)},
      {"a mask with gaps", WriteBmp(fields, kW, kH, [](int, int) { return 0u; })},
      {"top-down RLE",
       Patched(WriteBmp(rle, kW, kH, [](int, int) { return 1u; }), 22, static_cast<uint32_t>(-kH))},
      {"RLE without an end", WithRle8Data(4, 3, {2, 1, 0, 0})},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeBmp(c.file).has_value()) << c.name;
}

// What a viewer shows of an indexed bottom-up BMP file with a 40-byte header: `count`
// table entries right after the header, the rows of indices from the file's pixel offset
// on, black for an index past the table.
Bgr ViewerPixel(const Bytes& file, int bits, int width, int height, size_t count, int x, int y) {
  const size_t pixels = file[10] | file[11] << 8 | file[12] << 16 | size_t{file[13]} << 24;
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  const size_t bit = size_t(x) * bits;
  const uint8_t byte = file.at(pixels + size_t(height - 1 - y) * stride + bit / 8);
  const uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  if (index >= count) return {};
  const size_t at = 54 + 4 * size_t{index};
  return {file[at], file[at + 1], file[at + 2]};
}

TEST(BmpReader, ColourTableIsReadWhereItIsWhateverThePixelOffset) {
  // Writers that point the pixel offset at the table (or into the header) still put the
  // table after the header: it is read from there, the pixels from the offset. And a
  // header that declares fewer colours than the table before the pixels holds does not
  // shorten it.
  const std::vector<Bgr> black_white = {{0, 0, 0}, {255, 255, 255}};
  const struct {
    const char* name;
    uint16_t bits;
    std::vector<Bgr> table;  // written after the header
    uint32_t used;           // biClrUsed
    uint32_t offset;         // bfOffBits; 0: as written, after the table
    size_t entries;          // of the table read
  } cases[] = {
      {"8 bits, pixels from the end of the header", 8, Palette(256), 0, 54, 256},
      {"1 bit, one colour used, pixels from the end of the header", 1, {{9, 99, 199}}, 1, 54, 1},
      {"1 bit, one colour said to be used, two in the table", 1, black_white, 1, 0, 2},
      {"4 bits, pixels from the middle of the table", 4, Palette(16), 0, 54 + 4 * 8, 16},
      {"8 bits, pixels from inside the header", 8, Palette(256), 0, 30, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BmpOptions s;
    s.bits = c.bits, s.colors_used = c.used, s.palette = c.table;
    // The written pixels cycle through every index of the depth.
    const Bytes good = WriteBmp(s, kW, kH, [&](int x, int y) { return Index(x, y, 1 << c.bits); });
    const Bytes file = c.offset != 0 ? Patched(good, 10, c.offset) : good;
    const std::optional<Image> image = DecodeBmp(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, kW, kH, [&](int x, int y) {
      return ViewerPixel(file, c.bits, kW, kH, c.entries, x, y);
    }));
    EXPECT_TRUE(
        std::any_of(image->pixels.begin(), image->pixels.end(), [](uint8_t v) { return v != 0; }));
  }
}

TEST(BmpReader, PixelLimitIsCheckedBeforeAnythingIsAllocated) {
  // 16,001 x 16,001 pixels exceed the limit; the RLE data is tiny, so only the header could
  // make the reader allocate.
  const Bytes huge = Patched(Patched(WithRle8Data(4, 3, {0, 1}), 18, 16001), 22, 16001);
  EXPECT_FALSE(DecodeBmp(huge).has_value());
  const Bytes small = WriteBmp(BmpOptions{}, 40, 40, Rgb24);
  EXPECT_TRUE(DecodeBmp(small, DecodeLimits{1600}).has_value());
  EXPECT_FALSE(DecodeBmp(small, DecodeLimits{1599}).has_value());
}

Bytes MaskedIcon(uint16_t bits, int size) {
  const std::vector<Bgr> palette =
      bits <= 8 ? Palette(1 << std::min<int>(bits, 4)) : std::vector<Bgr>{};
  return WriteIconDib(
      bits, size, size, palette,
      [=](int x, int y) { return bits <= 8 ? Index(x, y, 16) : Rgb24(x % 7, y % 5); },
      [](int x, int y) { return x == y; });
}

TEST(IcoReader, LargestEntryWithItsMaskOverWhite) {
  const Bytes small = MaskedIcon(4, 16);
  const Bytes large = MaskedIcon(24, 32);
  for (bool cursor : {false, true}) {
    SCOPED_TRACE(cursor ? "CUR" : "ICO");
    const Bytes file =
        WriteIco({{16, 16, 4, small}, {32, 32, 24, large}, {16, 16, 8, MaskedIcon(8, 16)}}, cursor);
    ASSERT_EQ(DetectFormat(file), Format::kIco);
    const std::optional<Image> image = DecodeIco(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 32, 32, [](int x, int y) {
      return x == y ? Bgr{255, 255, 255} : TrueColour(x % 7, y % 5);
    }));
  }
}

TEST(IcoReader, AlphaChannelWinsOverTheMaskAndPngEntriesAreRead) {
  // 32 bits: the fourth byte is alpha; the AND mask (all set here) is then not used.
  const Bytes dib = WriteIconDib(
      32, 8, 8, {}, [](int x, int y) { return uint32_t(x * 30) << 24 | Rgb24(x % 7, y % 5); },
      [](int, int) { return true; });
  const std::optional<Image> alpha = DecodeIco(WriteIco({{8, 8, 32, dib}}));
  ASSERT_TRUE(alpha.has_value());
  EXPECT_TRUE(SamePixels(*alpha, 8, 8, [](int x, int y) {
    const Bgr c = TrueColour(x % 7, y % 5);
    return Bgr{OverWhite8(c.b, x * 30), OverWhite8(c.g, x * 30), OverWhite8(c.r, x * 30)};
  }));

  PngOptions rgb;
  const Bytes png = WritePng(rgb, 48, 48, [](int x, int y) {
    const Bgr c = TrueColour(x % 7, y % 5);
    return std::vector<uint16_t>{c.r, c.g, c.b};
  });
  const std::optional<Image> image =
      DecodeIco(WriteIco({{16, 16, 4, MaskedIcon(4, 16)}, {48, 48, 32, png}}));
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(SamePixels(*image, 48, 48, [](int x, int y) { return TrueColour(x % 7, y % 5); }));
}

TEST(IcoReader, DamagedFilesGiveNoPicture) {
  const Bytes file = WriteIco({{32, 32, 24, MaskedIcon(24, 32)}});
  for (const Bytes& cut : Truncations(file)) EXPECT_FALSE(DecodeIco(cut).has_value()) << cut.size();
  EXPECT_FALSE(DecodeIco(Patched(file, 18, 1u << 30)).has_value());  // entry offset past the end
  // A declared size past the end is only a hint: the image fits the file and is read.
  EXPECT_TRUE(DecodeIco(Patched(file, 14, 1u << 30)).has_value());
  Bytes no_entries = file;
  no_entries[4] = 0;
  EXPECT_EQ(DetectFormat(no_entries), Format::kNone);
}

}  // namespace
}  // namespace pictora::picture
