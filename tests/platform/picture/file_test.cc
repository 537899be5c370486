// HIMETRIC conversions and the bitmap file encoder, which need no drawing layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/failure.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/picture/bitmap_file.h"
#include "platform/picture/picture_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

namespace fs = std::filesystem;

// Checks that pixel extents survive conversion to HIMETRIC and back up to the 32-bit limit, and
// that a 24-bit BMP keeps its bytes and pixels through the disk. The conversions are plain
// arithmetic. The bitmap test runs in a fixture that supplies an empty directory, and passes one
// buffer through EncodeBmp24, WriteWholeFile and DecodeBmp, comparing after each stage.
TEST(HiMetric, PixelsSurviveTheRoundTripAtEverySize) {
  EXPECT_EQ(PixelsToHiMetric(96), 2540);
  EXPECT_EQ(PixelsToHiMetric(1), 26);  // 26.458...
  EXPECT_EQ(PixelsToHiMetric(3), 79);  // 79.375
  // Up to 56,364 pixels, the largest extent whose HIMETRIC times 1440 fits 32 bits.
  for (int32_t pixels = 0; pixels <= 56364; ++pixels) {
    ASSERT_EQ(HiMetricToPixels(PixelsToHiMetric(pixels)), pixels) << pixels;
  }
  // 1491308 * 1440 is 2147483520, just 127 below the 32-bit maximum, so this is the last input
  // accepted.
  EXPECT_EQ(HiMetricToPixels(1491308), 56364);
  try {
    HiMetricToPixels(1491309);  // 1491309 * 1440 passes 32 bits
    ADD_FAILURE() << "no overflow";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 6);
  }
}

class BitmapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pictora_bmpfile_" + std::to_string(getpid()));
    // The test counts directory entries at its end, so leftovers from an earlier process with the
    // same id must go first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(BitmapFileTest, WritesA24BitBmpThatReadsBackAndReplacesTheOldFile) {
  // 5 x 3, bottom-up rows of 16 bytes (15 padded to 16).
  std::vector<uint8_t> rows(16 * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 5);
  const std::vector<uint8_t> file =
      EncodeBmp24(pixels::PixelView::BottomUp(rows.data(), 5, 3, 16, pixels::PixelFormat::kBgr24));
  EXPECT_EQ(file.size(), 54u + rows.size());
  const std::string path = (dir_ / "out.bmp").string();
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // it is replaced.
  std::ofstream(path) << "old content";
  files::WriteWholeFile(path, file, files::WriteMode::kReplace);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  EXPECT_EQ(back, file);
  const std::optional<Image> image = DecodeBmp(back);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(fixtures::SamePixels(*image, 5, 3, [&](int x, int y) {
    // Image rows count from the top, buffer rows from the bottom: y = 0 reads row 2, at byte 32.
    const uint8_t* p = rows.data() + (2 - y) * 16 + x * 3;
    return fixtures::Bgr{p[0], p[1], p[2]};
  }));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
            1);  // nothing left over
}

}  // namespace
}  // namespace pictora::picture
