// Pictures every viewer shows that are easy to get wrong: an animated WebP (its first
// frame on its canvas), a tiny cursor whose image is 1-bit or 8-bit grey, and a GIF whose
// codes start wider than its palette needs.
#include <gtest/gtest.h>

#include "platform/picture/picture_phone_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

constexpr Bgr kWhite{255, 255, 255};

TEST(ViewerCases, AnimatedWebpShowsItsFirstFrameOverWhite) {
  auto first = [](int x, int y) {
    return Bgr{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 90};
  };
  auto second = [](int, int) { return Bgr{10, 200, 30}; };
  // The first frame leaves its left columns transparent; the second covers everything.
  auto first_alpha = [](int x, int) { return x < 3 ? 0 : 255; };
  auto opaque = [](int, int) { return 255; };
  const Bytes file = WriteAnimatedWebp(10, 6, {first, second}, {first_alpha, opaque});
  ASSERT_EQ(DetectFormat(file), Format::kWebp);
  const std::optional<Image> image = DecodeWebp(file);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(
      SamePixels(*image, 10, 6, [&](int x, int y) { return x < 3 ? kWhite : first(x, y); }));
  // Cut short: no picture (the demuxer wants the whole file).
  EXPECT_FALSE(DecodeWebp(Bytes(file.begin(), file.end() - 20)).has_value());
}

// A 1 x 4 cursor (and icon) whose image is 1-bit or 8-bit grey, as a bitmap with its mask
// or as a PNG: the mask's transparent pixel shows white.
TEST(ViewerCases, TinyCursorsWithOneBitOrGreyImages) {
  std::vector<Bgr> grey(256);
  for (int i = 0; i < 256; ++i)
    grey[i] = Bgr{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  const std::vector<Bgr> two = {Bgr{0, 0, 0}, Bgr{255, 255, 255}};
  auto level = [](int y) { return static_cast<uint8_t>(y * 60); };
  auto mask = [](int, int y) { return y == 3; };
  PngOptions png1, png8;
  png1.colour_type = 0, png1.bit_depth = 1;
  png8.colour_type = 0, png8.bit_depth = 8;
  struct Case {
    const char* name;
    IconEntry entry;
    std::function<Bgr(int y)> expected;
  };
  const std::vector<Case> cases = {
      {"1-bit bitmap",
       {1, 4, 1,
        WriteIconDib(
            1, 1, 4, two, [](int, int y) { return uint32_t(y & 1); }, mask)},
       [&](int y) { return y == 3 ? kWhite : two[y & 1]; }},
      {"8-bit grey bitmap",
       {1, 4, 8,
        WriteIconDib(
            8, 1, 4, grey, [&](int, int y) { return uint32_t(level(y)); }, mask)},
       [&](int y) { return y == 3 ? kWhite : grey[level(y)]; }},
      {"1-bit grey PNG",
       {1, 4, 1,
        WritePng(png1, 1, 4, [](int, int y) { return std::vector<uint16_t>{uint16_t(y & 1)}; })},
       [&](int y) { return two[y & 1]; }},
      {"8-bit grey PNG",
       {1, 4, 8, WritePng(png8, 1, 4, [&](int, int y) { return std::vector<uint16_t>{level(y)}; })},
       [&](int y) { return grey[level(y)]; }},
  };
  for (const Case& c : cases) {
    for (bool cursor : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (cursor ? " cursor" : " icon"));
      const std::optional<Image> image = DecodeAny(WriteIco({c.entry}, cursor));
      ASSERT_TRUE(image.has_value());
      EXPECT_TRUE(SamePixels(*image, 1, 4, [&](int, int y) { return c.expected(y); }));
    }
  }
}

// A 1 x 4 cursor whose directory declares 2,048 bytes of image data in a 102-byte file:
// the bitmap (header, palette, colour rows, mask rows) lies wholly inside the file, so it is
// read; cut by a byte it no longer fits and is refused.
TEST(ViewerCases, TinyCursorsWhoseDirectoryDeclaresMoreBytesThanTheFileHolds) {
  const std::vector<Bgr> two = {Bgr{0, 0, 0}, Bgr{255, 255, 255}};
  auto mask = [](int, int y) { return y == 3; };
  for (uint16_t bits : {uint16_t{1}, uint16_t{8}}) {  // 8 bits: a grey image with two colours used
    SCOPED_TRACE(::testing::Message() << bits << "-bit");
    Bytes file =
        WriteIco({{1, 4, bits,
                   WriteIconDib(
                       bits, 1, 4, two, [](int, int y) { return uint32_t(y & 1); }, mask)}},
                 true);
    ASSERT_EQ(file.size(), 102u);
    file[14] = 0x00, file[15] = 0x08, file[16] = file[17] = 0;  // 2,048 bytes declared
    const std::optional<Image> image = DecodeAny(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 1, 4, [&](int, int y) { return y == 3 ? kWhite : two[y & 1]; }));
    EXPECT_FALSE(DecodeAny(Bytes(file.begin(), file.end() - 1)).has_value());
  }
}

// giflib reads codes that start at up to 8 bits whatever the palette's size; the wider
// starts (9 to 11 bits) that some writers use are read by the project's own decoder.
TEST(ViewerCases, GifCodesStartingWiderThanThePaletteNeeds) {
  const std::vector<Bgr> palette = Colours(4);
  auto index = [](int x, int y) { return static_cast<uint8_t>((x / 3 + y / 2) % 4); };
  for (int code_size : {2, 5, 8, 9, 10, 11}) {
    SCOPED_TRACE(::testing::Message() << "codes from " << code_size + 1 << " bits");
    const std::optional<Image> image =
        DecodeGif(WriteGifWithCodeSize(70, 50, palette, index, code_size));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(SamePixels(*image, 70, 50, [&](int x, int y) { return palette[index(x, y)]; }));
  }
  // Twelve bits leave no room for a single table entry: refused.
  EXPECT_FALSE(DecodeGif(WriteGifWithCodeSize(8, 8, palette, index, 12)).has_value());
}

}  // namespace
}  // namespace pictora::picture
