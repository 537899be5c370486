// PictureFromBytes: which inputs give a picture, which give none, and which notices they
// report.
#include "facade/picture_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/notice.h"
#include "platform/gdi.h"
#include "support/picture_files.h"

namespace pictora::facade {
namespace {

// Gathers each notice reported during a test in notices_, so that tests can check the exact text
// as well as silence.
class PictureFromBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetNoticeSink([this](std::string_view text) { notices_.emplace_back(text); });
  }
  // The sink set in SetUp captures this, so the former one has to come back before the fixture is
  // destroyed.
  void TearDown() override { SetNoticeSink(previous_); }
  std::vector<std::string> notices_;
  NoticeSink previous_;
};

TEST_F(PictureFromBytesTest, ABitmapFileGivesAPictureOfItsSize) {
  const std::vector<uint8_t> file = pictora::testing::WriteBmp24(3, 2, [](int, int) {
    return pictora::testing::Bgr{0x80, 0x80, 0x80};
  });
  const picture::PicturePtr picture = PictureFromBytes(ByteArray(file));
  ASSERT_NE(picture, nullptr);
  gdi::BITMAP bm{};
  ASSERT_EQ(gdi::GetObjectA(picture->Handle(), sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(PictureFromBytesTest, UnallocatedBytesGiveANoticeOtherNonPicturesNone) {
  EXPECT_EQ(PictureFromBytes(ByteArray()), nullptr);
  EXPECT_EQ(notices_,
            std::vector<std::string>{"You must pass a non-empty byte array to this function!"});
  // Drops the notice just checked, so the final check covers only the loop below.
  notices_.clear();
  const std::string text = "Hello, this is a text file.\r\n";
  // An array built from an empty vector is not the unallocated one above: it also gives no
  // picture, but without a notice. One byte and 29 bytes of plain text behave the same.
  for (const ByteArray& bytes :
       {ByteArray(std::vector<uint8_t>{}), ByteArray(std::vector<uint8_t>{'B'}),
        ByteArray(std::vector<uint8_t>(text.begin(), text.end()))}) {
    EXPECT_EQ(PictureFromBytes(bytes), nullptr);
  }
  EXPECT_TRUE(notices_.empty());
}

}  // namespace
}  // namespace pictora::facade
