// AddTxtMark as a script calls it, checked on the decoded JPEG it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

// A mid-grey picture with a gentle gradient: dark and light text both show on it.
Rgb Background(int32_t x, int32_t y) { return {uint8_t(100 + x / 8), uint8_t(110 + y / 8), 120}; }

class TextMark : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(source_, EncodeBmp(MakeImage(320, 200, Background)));
    resize_.SetQuality(100);
    resize_.LoadSoucePic(source_);
  }
  // The picture with nothing drawn, as the encoder writes the canvas (a crop of the whole
  // picture samples the same canvas with the same factors).
  std::vector<uint8_t> Unmarked() {
    Resize plain;
    plain.SetQuality(100);
    plain.LoadSoucePic(source_);
    EXPECT_EQ(plain.CropImage(folder_.File("plain.jpg"), 0, 0, 320, 200), 1) << plain.ErrorInfo();
    return ReadFile(folder_.File("plain.jpg"));
  }
  std::vector<uint8_t> Written() { return ReadFile(target_); }
  // Pixels darker than the background by more than JPEG noise.
  static int Dark(const Image& image) {
    int dark = 0;
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.width; ++x)
        dark += ChannelDistance(image.At(x, y), Background(x, y)) > 60;
    return dark;
  }

  TempFolder folder_;
  Resize resize_;
  const std::string source_ = folder_.File("source.bmp");
  const std::string target_ = folder_.File("out.jpg");
};

TEST_F(TextMark, DefaultsDrawTheTextColourAndLeaveTheRestAsTheEncoderGivesIt) {
  resize_.SetTxtMarkFont("DejaVu Sans");
  resize_.SetTxtMarkHeight(30);  // 120 pixels
  ASSERT_EQ(resize_.AddTxtMark(target_, "H", 0x0000C0, 20, 30), 1) << resize_.ErrorInfo();
  const Image marked = DecodeJpeg(Written()), plain = DecodeJpeg(Unmarked());
  ASSERT_EQ(marked.width, 320);
  ASSERT_EQ(marked.height, 200);
  // The middle of the H's left stem (about x 42 to 58, y 44 to 131), wide enough that
  // the halved chroma is the text's own.
  EXPECT_LE(ChannelDistance(marked.At(50, 90), Rgb{0xC0, 0, 0}), 8);
  // Far from the text (x 30 to 125, y 44 to 131), every 16x16 block of the stream is the
  // same, so the decoded pixels are too.
  for (int32_t y = 160; y < 200; ++y)
    for (int32_t x = 0; x < 320; ++x) ASSERT_EQ(marked.At(x, y), plain.At(x, y)) << x << "," << y;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 160; x < 320; ++x) ASSERT_EQ(marked.At(x, y), plain.At(x, y)) << x << "," << y;
}

TEST_F(TextMark, NothingVisibleLeavesThePictureUnchanged) {
  const std::vector<uint8_t> plain = Unmarked();
  ASSERT_EQ(resize_.AddTxtMark(target_, "Invisible", 0, 20, 20, 0), 1);  // opacity 0
  EXPECT_EQ(Written(), plain);
  ASSERT_EQ(resize_.AddTxtMark(target_, "", 0, 20, 20), 1);  // no text
  EXPECT_EQ(Written(), plain);
  ASSERT_EQ(resize_.AddTxtMark(target_, "Far away", 0, 5000, 5000, 100, 0, 100, 45, 10, 5 - 1), 1);
  EXPECT_EQ(Written(), plain);
}

TEST_F(TextMark, FacesDrawVisibleGlyphs) {
  // Chinese in the default face (the setting is filled in), Latin in DejaVu Sans, and a
  // face that does not exist still draws in a fallback face.
  for (const char* face : {"", "DejaVu Sans", "No Such Face"}) {
    Resize r;
    r.LoadSoucePic(source_);
    r.SetTxtMarkFont(face);
    r.SetTxtMarkHeight(8);
    ASSERT_EQ(r.AddTxtMark(target_, *face == 0 ? "水印文字" : "Latin text", 0, 30, 20), 1) << face;
    EXPECT_GT(Dark(DecodeJpeg(Written())), 200) << face;
  }
}

// The box of the pixels the text darkened (inclusive bounds).
struct InkBox {
  int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
};
InkBox DarkBox(const Image& image) {
  InkBox box;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (ChannelDistance(image.At(x, y), Background(x, y)) <= 60) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST_F(TextMark, HeightTwelveIsAFortyEightPixelEmAndMarkRotateNinetyTurnsTheLine) {
  resize_.SetTxtMarkFont("DejaVu Sans");
  resize_.SetTxtMarkHeight(12);
  ASSERT_EQ(resize_.AddTxtMark(target_, "HEH", 0, 100, 100), 1);
  const InkBox upright = DarkBox(DecodeJpeg(Written()));
  EXPECT_NEAR(upright.height(), 35, 2);  // capitals of a 48-pixel em
  resize_.SetMarkRotate(90);
  ASSERT_EQ(resize_.AddTxtMark(target_, "HEH", 0, 100, 100), 1);
  const InkBox turned = DarkBox(DecodeJpeg(Written()));
  // A quarter turn counter-clockwise about (100, 100): the line runs up from it.
  EXPECT_NEAR(turned.width(), upright.height(), 2);
  EXPECT_NEAR(turned.height(), upright.width(), 2);
  EXPECT_NEAR(turned.left - 100, upright.top - 100, 2);
  EXPECT_NEAR(100 - turned.bottom, upright.left - 100, 2);
  resize_.SetMarkRotate(-90);  // not positive: no turn
  ASSERT_EQ(resize_.AddTxtMark(target_, "HEH", 0, 100, 100), 1);
  EXPECT_EQ(DarkBox(DecodeJpeg(Written())).width(), upright.width());
}

TEST_F(TextMark, TextRunningPastTheEdgesIsClipped) {
  resize_.SetTxtMarkHeight(20);
  for (auto [top, left] : {std::pair{-30, -40}, {170, 260}, {-30, 250}, {180, -50}}) {
    ASSERT_EQ(resize_.AddTxtMark(target_, "Clipped 文字", 0, top, left, 100, 0, 100, 45, 6, 2), 1)
        << resize_.ErrorInfo();
    const Image image = DecodeJpeg(Written());
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    EXPECT_GT(Dark(image), 50) << top << "," << left;
  }
}

TEST_F(TextMark, FailuresAndTheirMessages) {
  struct Case {
    const char* name;
    int32_t opacity, shade_opacity, blur;
    int32_t left = 0, top = 0, angle = 45, distance = 0;
  };
  const Case cases[] = {
      {"text opacity 101", 101, 100, 0},
      {"shadow weight 260", 100, 100, 5},
      {"a 16-bit pass counter", 100, 100, 32766},
      {"N beyond 32 bits", 100, 100, INT32_MAX},
      // The pass's place is (lLeft + dx) - i: with the defaults dx = 1 and lLeft + 1 leaves
      // 32 bits, although the pass lands back on lLeft.
      {"lLeft 2^31 - 1 with the defaults", 100, 100, 0, INT32_MAX},
      {"lTop 2^31 - 1 with the defaults", 100, 100, 0, 0, INT32_MAX},
      {"lLeft -2^31 with the shadow pointing left", 100, 100, 0, INT32_MIN, 0, 180, 5},
  };
  for (const Case& c : cases) {
    Resize r;
    r.LoadSoucePic(source_);
    EXPECT_EQ(r.AddTxtMark(target_, "x", 0, c.top, c.left, c.opacity, 0, c.shade_opacity, c.angle,
                           c.distance, c.blur),
              0)
        << c.name;
    EXPECT_EQ(r.ErrorInfo(), "6:溢出") << c.name;
    EXPECT_FALSE(std::filesystem::exists(target_)) << c.name;
  }
  // One short of it the sum fits: the text lies far outside and the picture is written.
  EXPECT_EQ(resize_.AddTxtMark(target_, "x", 0, 0, INT32_MAX - 1), 1) << resize_.ErrorInfo();
  Resize empty;
  EXPECT_EQ(empty.AddTxtMark(target_, "x", 0, 0, 0), 0);
  EXPECT_EQ(empty.ErrorInfo(), "装载文件失败,请检查原文件的合法性!");
  EXPECT_EQ(resize_.AddTxtMark("", "x", 0, 0, 0), 0);
  EXPECT_EQ(resize_.ErrorInfo(), "52:文件名或文件号错误");
  EXPECT_EQ(resize_.AddTxtMark(folder_.File("missing/out.jpg"), "x", 0, 0, 0), 0);
  EXPECT_EQ(resize_.ErrorInfo().rfind("76:", 0), 0u);
}

TEST_F(TextMark, SameBytesOnEveryRunAndUnderEightThreads) {
  auto mark = [&](const std::string& target) {
    Resize r;
    r.LoadSoucePic(source_);
    r.SetTxtMarkHeight(9);
    r.SetMarkRotate(30);
    return r.AddTxtMark(target, "Same 同样 bytes", 0x00FFFF, 150, 20, 80, 0x400000, 70, 45, 8, 3);
  };
  ASSERT_EQ(mark(target_), 1);
  const std::vector<uint8_t> first = Written();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { mark(folder_.File("t" + std::to_string(i) + ".jpg")); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(ReadFile(folder_.File("t" + std::to_string(i) + ".jpg")), first) << i;
}

}  // namespace
}  // namespace pictora::facade
