// DebugInfo and Test2: the mask and blur bitmap files they write, the failures that reach
// the caller with nothing written, and that they leave the Resize object alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "support/failure_number.h"

namespace pictora::facade {
namespace {

using pictora::testing::FailureNumberOf;
using testing::Image;
using testing::MakeImage;
using testing::Rgb;

// A 24-bit BMP file as an image, rows from the top.
Image ReadBmp24(const std::string& path) {
  const std::vector<uint8_t> bytes = testing::ReadFile(path);
  auto u32 = [&](size_t at) {
    return uint32_t(bytes.at(at)) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 |
           uint32_t(bytes.at(at + 3)) << 24;
  };
  EXPECT_EQ(bytes.at(28), 24);
  const auto width = static_cast<int32_t>(u32(18));
  const auto height = static_cast<int32_t>(u32(22));
  const size_t stride = (3 * size_t(width) + 3) & ~size_t{3};
  return MakeImage(width, height, [&](int32_t x, int32_t y) {
    const size_t at = u32(10) + size_t(height - 1 - y) * stride + 3 * size_t(x);
    return Rgb{bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)};
  });
}

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pure black, pure blue and pure red patches on a colour ramp.
    source = MakeImage(10, 10, [](int32_t x, int32_t y) {
      if (x < 2 && y < 2) return Rgb{0, 0, 0};
      if (x >= 8 && y < 2) return Rgb{0, 0, 255};
      if (x < 2 && y >= 8) return Rgb{255, 0, 0};
      // Blue runs from 100 to 118 on the ramp, so no ramp pixel can equal one of the mask test's
      // keys, whose blue is 0 or 255.
      return Rgb{uint8_t(20 * x + 5), uint8_t(20 * y + 5), uint8_t(100 + x + y)};
    });
    testing::WriteFile(src, testing::EncodeBmp(source));
  }
  // Must stay declared before src and out, whose initialisers call folder.File.
  testing::TempFolder folder;
  std::string src = folder.File("source.bmp");
  std::string out = folder.File("out.bmp");
  Image source;
  Resize resize;
};

TEST_F(Diagnostics, DebugInfoSavesTheMaskOfTheKeyInPixelWordOrder) {
  struct Case {
    int32_t key;
    Rgb marked;
  };
  // crMask is compared as 0x00RRGGBB: 255 is pure blue, 0xFF0000 pure red.
  for (const Case& c : {Case{0, {0, 0, 0}}, Case{255, {0, 0, 255}}, Case{0xFF0000, {255, 0, 0}}}) {
    ASSERT_EQ(resize.DebugInfo(src, out, c.key, 0, 0), 0);
    const Image mask = ReadBmp24(out);
    ASSERT_EQ(mask.width, 10);
    ASSERT_EQ(mask.height, 10);
    for (int32_t y = 0; y < 10; ++y) {
      for (int32_t x = 0; x < 10; ++x) {
        // Only exact matches turn black: each key marks its own 2x2 patch, and the other 96 pixels
        // must be white.
        const Rgb expected = source.At(x, y) == c.marked ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        ASSERT_EQ(mask.At(x, y), expected) << "key " << c.key << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(resize.ErrorInfo(), "");
}

TEST_F(Diagnostics, Test2SavesTheBlurOfTheClippedWindow) {
  // With radius 0 the window is the pixel itself, so the picture must come back unchanged.
  ASSERT_EQ(resize.Test2(src, out, 0, 0, 0), 0);
  const Image same = ReadBmp24(out);
  EXPECT_EQ(same.pixels, source.pixels);

  ASSERT_EQ(resize.Test2(src, out, 0, 0, 2), 0);  // replaces the file
  const Image blurred = ReadBmp24(out);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      int sum[3] = {0, 0, 0}, count = 0;
      // The window is cut at the picture's edges and the divisor counts only the pixels inside it:
      // 9 at a corner, 25 in the middle. The division truncates: red around (0, 0) sums to 165,
      // and 165 / 9 gives 18.
      for (int32_t yy = std::max(0, y - 2); yy <= std::min(9, y + 2); ++yy) {
        for (int32_t xx = std::max(0, x - 2); xx <= std::min(9, x + 2); ++xx) {
          const Rgb p = source.At(xx, yy);
          sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, ++count;
        }
      }
      const Rgb expected{uint8_t(sum[0] / count), uint8_t(sum[1] / count), uint8_t(sum[2] / count)};
      ASSERT_EQ(blurred.At(x, y), expected) << x << "," << y;
    }
  }
}

// Without a context to draw the blur on, the picture's own rows are blurred band by band;
// with one, the blur engine's surface is made as before. A JPEG taller than several bands
// saves the same file both ways.
TEST_F(Diagnostics, Test2SavesTheSameBlurWhetherOrNotAContextIsGiven) {
  const Image photo = MakeImage(61, 700, [](int32_t x, int32_t y) {
    return Rgb{uint8_t(x * 4 + y), uint8_t((x * y) % 251), uint8_t(y / 3)};
  });
  testing::WriteFile(src, testing::EncodeJpeg(photo, 90));
  const std::string other = folder.File("other.bmp");
  for (int32_t radius : {0, 1, 17, 300}) {
    ASSERT_EQ(resize.Test2(src, out, 0, 0, radius), 0);
    ASSERT_EQ(resize.Test2(src, other, 0, 12345, radius), 0);  // no such context
    EXPECT_EQ(testing::ReadFile(out), testing::ReadFile(other)) << "radius " << radius;
  }
}

TEST_F(Diagnostics, FailuresReachTheCallerWithNothingWritten) {
  struct Case {
    const char* what;
    std::string src;
    std::string save;
    int32_t blur;
    int32_t number;
  };
  std::filesystem::create_directory(folder.File("folder"));
  testing::WriteFile(folder.File("text.bmp"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  const Case cases[] = {
      {"negative radius", src, out, -1, 11},
      {"missing source", folder.File("missing.bmp"), out, 0, 91},
      {"no picture", folder.File("text.bmp"), out, 0, 91},
      {"a folder as target", src, folder.File("folder"), 0, 75},
  };
  for (const Case& c : cases) {
    for (bool debug : {true, false}) {
      const int32_t number = FailureNumberOf([&] {
        debug ? resize.DebugInfo(c.src, c.save, 0, 0, c.blur)
              : resize.Test2(c.src, c.save, 0, 0, c.blur);
      });
      EXPECT_EQ(number, c.number) << c.what << (debug ? " (DebugInfo)" : " (Test2)");
      EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("folder")));
  EXPECT_EQ(resize.ErrorInfo(), "");
}

TEST_F(Diagnostics, AFifoAsTargetIsLeftAlone) {
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing normally blocks until a reader appears, so a method that simply
  // opened its target would hang here.
  EXPECT_EQ(FailureNumberOf([&] { resize.Test2(src, fifo, 0, 0, 1); }), 75);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(Diagnostics, LeaveTheObjectsStateAlone) {
  resize.LoadSoucePic(src);
  const BinaryResult before = resize.OutputBinary(5, 5, 0);
  ASSERT_EQ(before.kind, BinaryResult::Kind::kBytes);
  resize.DebugInfo(src, out, 0, 12345, 3);  // a handle that is no context draws nothing
  resize.Test2(src, out, 0, 0x7FFFFFFF, 3);
  // The picture loaded at the start must still be the source, giving byte-identical output after
  // both calls.
  EXPECT_EQ(resize.OutputBinary(5, 5, 0).bytes, before.bytes);
  EXPECT_EQ(resize.ErrorInfo(), "");
}

}  // namespace
}  // namespace pictora::facade
