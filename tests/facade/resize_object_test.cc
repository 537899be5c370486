// The Resize object as a script sees it: its frame, messages and small methods.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/notice.h"
#include "facade/resize.h"
#include "facade/resize_fixtures.h"

namespace pictora::facade {
namespace {

using testing::EncodeBmp;
using testing::kAddressSanitizer;
using testing::MakeImage;
using testing::ResidentMegabytes;
using testing::Rgb;
using testing::TempFolder;
using testing::WriteFile;

constexpr char kNoPicture[] = "装载文件失败,请检查原文件的合法性!";
// OutputSpic adds this variant to the existing error text, while the other methods replace the
// text with the one above. The dashes let a test tell which kind of method failed.
constexpr char kNoPictureAppended[] = "装载文件失败,请检查原文件的合法性---!";

class ResizeObject : public ::testing::Test {
 protected:
  ResizeObject() {
    // Collects notices for the tests to inspect. The sink captures this, so the destructor has to
    // put the previous one back before the fixture goes away.
    previous_sink_ = SetNoticeSink([this](std::string_view text) { notices_.emplace_back(text); });
  }
  ~ResizeObject() override { SetNoticeSink(previous_sink_); }

  std::string SourceFile(int32_t width, int32_t height) {
    std::string path =
        folder_.File("source-" + std::to_string(width) + "x" + std::to_string(height) + ".bmp");
    WriteFile(path, EncodeBmp(MakeImage(width, height, [](int32_t x, int32_t y) {
                return Rgb{uint8_t(x), uint8_t(y), 128};
              })));
    return path;
  }

  TempFolder folder_;
  std::vector<std::string> notices_;
  NoticeSink previous_sink_;
};

TEST_F(ResizeObject, NewObject) {
  Resize resize;
  EXPECT_EQ(resize.ErrorInfo(), "");
  EXPECT_EQ(resize.CopyRight(), "Brindo Image Library7.0\r\nVersion 3.0\r\nLinux edition");
  resize.OnStartPage();
  // Free reports 1 even with nothing loaded, and again on a second call.
  EXPECT_EQ(resize.Free(), 1);
  EXPECT_EQ(resize.Free(), 1);
  EXPECT_EQ(resize.ErrorInfo(), "");
}

TEST_F(ResizeObject, GetSourceInfoBeforeAndAfterLoading) {
  Resize resize;
  // Starts from a value no picture can have, so that a write on failure would show.
  int32_t width = -1;
  int32_t height = -1;
  EXPECT_EQ(resize.GetSourceInfo(width, height), 0);
  EXPECT_EQ(resize.ErrorInfo(), kNoPicture);
  EXPECT_EQ(width, -1);  // nothing written back on failure
  EXPECT_EQ(height, -1);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0], "You must pass a non-empty byte array to this function!");

  resize.LoadSoucePic(SourceFile(640, 480));
  EXPECT_EQ(resize.GetSourceInfo(width, height), 1);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(resize.ErrorInfo(), kNoPicture);  // never cleared

  // A missing file replaces the good bytes with none, with the loading notice only.
  resize.LoadSoucePic(folder_.File("missing.bmp"));
  EXPECT_EQ(resize.ErrorInfo(), kNoPicture);
  // The 640 x 480 picture loaded before must not be answered from again.
  EXPECT_EQ(resize.GetSourceInfo(width, height), 0);
}

// Both loading methods name the file and the reason it gave nothing in a notice of their
// own, after the routines' own notices (which stay as they are); ErrorText stays unchanged.
TEST_F(ResizeObject, LoadingNamesTheFileAndWhyItGaveNothing) {
  const std::string empty = folder_.File("empty.jpg");
  WriteFile(empty, {});
  const std::string hidden = folder_.File(".hidden.bmp");
  std::filesystem::copy_file(SourceFile(2, 2), hidden);
  const std::string missing = folder_.File("missing.jpg");
  const std::string too_long = folder_.File(std::string(300, 'n') + ".jpg");
  struct Case {
    std::string path;
    std::vector<std::string> notices;  // the reading routine's, then the method's
  };
  const Case cases[] = {
      {missing, {": cannot load \"" + missing + "\": not found"}},
      {folder_.File(""), {": cannot load \"" + folder_.File("") + "\": a folder"}},
      {empty, {"9 - 下标越界", ": cannot load \"" + empty + "\": empty"}},
      {hidden, {": cannot load \"" + hidden + "\": a hidden file"}},
      {too_long,
       {"75 - 路径/文件访问错误",
        ": cannot load \"" + too_long + "\": not readable (File name too long)"}},
      {"", {": cannot load \"\": no file name given"}},
      {"bad\nname", {": cannot load \"bad\\x0aname\": not found"}},
  };
  for (const char* method : {"LoadSoucePic", "LoadImgMarkPic"}) {
    for (const Case& c : cases) {
      Resize resize;
      notices_.clear();
      if (std::string(method) == "LoadSoucePic") {
        resize.LoadSoucePic(c.path);
      } else {
        resize.LoadImgMarkPic(c.path);
      }
      std::vector<std::string> expected = c.notices;
      expected.back() = method + expected.back();
      EXPECT_EQ(notices_, expected) << method << " " << c.path;
      EXPECT_EQ(resize.ErrorInfo(), "") << method << " " << c.path;
    }
  }
  // A file that is read gives no notice.
  notices_.clear();
  Resize resize;
  resize.LoadSoucePic(SourceFile(2, 2));
  resize.LoadImgMarkPic(SourceFile(2, 2));
  EXPECT_TRUE(notices_.empty());
}

TEST_F(ResizeObject, EveryMethodWithoutASource) {
  Resize resize;
  const std::string target = folder_.File("out.jpg");
  // OutputSpic appends its message to whatever is there.
  EXPECT_EQ(resize.OutputSpic(target, 100, 100, 0), 0);
  EXPECT_EQ(resize.OutputSpic(target, 100, 100, 0), 0);
  EXPECT_EQ(resize.OutputSpic(target, 100, 100, 0), 0);
  EXPECT_EQ(resize.ErrorInfo(),
            std::string(kNoPictureAppended) + kNoPictureAppended + kNoPictureAppended);

  struct Case {
    const char* method;
    std::function<bool(Resize&)> failed;
  } cases[] = {
      {"OutputBinary",
       [](Resize& r) { return r.OutputBinary(100, 100, 0).kind == BinaryResult::Kind::kEmpty; }},
      {"CropImage", [&](Resize& r) { return r.CropImage(target, 0, 0, 10, 10) == 0; }},
      {"RotateImg", [&](Resize& r) { return r.RotateImg(target, 45, 0) == 0; }},
      {"GetSourceInfo",
       [](Resize& r) {
         int32_t w, h;
         return r.GetSourceInfo(w, h) == 0;
       }},
  };
  for (const auto& c : cases) {
    Resize fresh;
    fresh.OutputSpic(target, 1, 1, 0);  // leaves an old text to be replaced
    EXPECT_TRUE(c.failed(fresh)) << c.method;
    EXPECT_EQ(fresh.ErrorInfo(), kNoPicture) << c.method;
  }
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ResizeObject, UnreadableBytesAreNoPicture) {
  const std::string text = folder_.File("notes.txt");
  WriteFile(text, {'h', 'e', 'l', 'l', 'o'});
  Resize resize;
  resize.LoadSoucePic(text);
  // Loading bytes that are no picture reports nothing; the failure shows only once a method needs
  // the picture.
  EXPECT_EQ(resize.ErrorInfo(), "");
  EXPECT_EQ(resize.CropImage(folder_.File("out.jpg"), 0, 0, 1, 1), 0);
  EXPECT_EQ(resize.ErrorInfo(), kNoPicture);
  // Unlike asking with no source loaded at all, unreadable bytes raise no notice.
  EXPECT_TRUE(notices_.empty());
}

TEST_F(ResizeObject, FailureTextStaysAfterASuccess) {
  Resize resize;
  resize.LoadSoucePic(SourceFile(800, 600));
  const BinaryResult overflow = resize.OutputBinary(3000000, 1, 3);
  // An overflow gives kZero, a different result from the kEmpty that stands for no picture.
  EXPECT_EQ(overflow.kind, BinaryResult::Kind::kZero);
  const std::string text = resize.ErrorInfo();
  EXPECT_EQ(text, "6:溢出");
  EXPECT_EQ(resize.OutputSpic(folder_.File("ok.jpg"), 80, 60, 0), 1);
  // A return of 1 does not clear the text, so callers have to judge success by the return value
  // and not by ErrorInfo.
  EXPECT_EQ(resize.ErrorInfo(), text);
}

TEST_F(ResizeObject, OutputsStillWorkAfterFree) {
  Resize resize;
  resize.LoadSoucePic(SourceFile(64, 48));
  // Free must not drop the loaded source: the outputs after it run without another LoadSoucePic,
  // and a second Free between them changes nothing.
  EXPECT_EQ(resize.Free(), 1);
  EXPECT_EQ(resize.OutputBinary(32, 24, 0).kind, BinaryResult::Kind::kBytes);
  EXPECT_EQ(resize.CropImage(folder_.File("crop.jpg"), 0, 0, 8, 8), 1);
  EXPECT_EQ(resize.Free(), 1);
  EXPECT_EQ(resize.RotateImg(folder_.File("turn.jpg"), 30, 0xFFFFFF), 1);
  EXPECT_EQ(resize.ErrorInfo(), "");
}

// The picture's bitmap is still selected into a context when the output lets the picture
// go; unless it is taken out first, the drawing layer cannot delete it and every output
// would keep a decoded copy of the source alive. The source is a JPEG, which is decoded
// into memory (a BMP's rows are read where they lie in its bytes): the object keeps one
// decoded copy from call to call, never one per call.
TEST_F(ResizeObject, OutputsDoNotKeepDecodedSourcesAlive) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer holds freed memory back";
  Resize resize;
  const std::string source = folder_.File("source.jpg");
  WriteFile(source, testing::EncodeJpeg(MakeImage(1000, 1000,
                                                  [](int32_t x, int32_t y) {
                                                    return Rgb{uint8_t(x), uint8_t(y), 128};
                                                  }),
                                        80));
  resize.LoadSoucePic(source);  // 3 MB once decoded
  const std::string target = folder_.File("out.jpg");
  const double before = ResidentMegabytes();
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(resize.OutputSpic(target, 10, 10, 0), 1) << resize.ErrorInfo();
    ASSERT_EQ(resize.CropImage(target, 0, 0, 10, 10), 1) << resize.ErrorInfo();
    ASSERT_EQ(resize.RotateImg(target, 1, 0, 0), 1) << resize.ErrorInfo();
  }
  EXPECT_LT(ResidentMegabytes() - before, 60.0);
}

TEST_F(ResizeObject, QualityOutsideOneToHundredEncodesAtSeventyFive) {
  // Encodes the same picture with a new object each time, so no quality carries over between
  // calls. An empty optional skips SetQuality and so tests the default.
  auto stream = [&](std::optional<int32_t> quality) {
    Resize resize;
    if (quality) resize.SetQuality(*quality);
    resize.SetTxtMarkItalic(-1);  // stored, used by nothing
    resize.LoadSoucePic(SourceFile(40, 30));
    return resize.OutputBinary(40, 30, 0).bytes;
  };
  const ByteArray at75 = stream(75);
  // Without this check, two failed outputs could compare equal below and pass.
  ASSERT_TRUE(at75.allocated());
  for (std::optional<int32_t> q : {std::optional<int32_t>(), std::optional<int32_t>(0),
                                   std::optional<int32_t>(101), std::optional<int32_t>(-5)}) {
    // 9999 only labels the case where no quality was set.
    EXPECT_EQ(stream(q), at75) << (q ? *q : 9999);
  }
  // Shows that a quality in range does change the stream; otherwise the equalities above would
  // also hold if the setting were ignored.
  EXPECT_NE(stream(90), at75);
}

}  // namespace
}  // namespace pictora::facade
