// One loaded JPEG drawn by a sequence of outputs on one object: the object decodes the
// source once per scale and keeps it between calls, and every output is byte for byte the
// same call's output on a fresh object. LoadSoucePic and Free let the kept pixels go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

Image Grained(int32_t width, int32_t height, uint32_t seed) {
  uint32_t state = seed;
  return MakeImage(width, height, [&](int32_t x, int32_t y) {
    state = state * 1664525u + 1013904223u;
    const auto grain = static_cast<int32_t>(state >> 28);
    return Rgb{uint8_t(x + grain), uint8_t(y * 2 + grain), uint8_t((x ^ y) + seed)};
  });
}

class KeptSource : public ::testing::Test {
 protected:
  KeptSource() {
    WriteFile(first_, EncodeJpeg(Grained(640, 480, 3), 90));
    WriteFile(second_, EncodeJpeg(Grained(640, 480, 11), 85));
    WriteFile(mark_, EncodeBmp(Grained(60, 40, 5)));
    pictora::testing::PngOptions png;
    png.colour_type = 6;
    WriteFile(png_, pictora::testing::WritePng(png, 50, 30, [](int x, int y) {
                return std::vector<uint16_t>{uint16_t(x * 5), 90, uint16_t(y * 8), uint16_t(x * 4)};
              }));
  }

  // The output of one call, read back from its file or returned; empty when it failed.
  using Call = std::function<std::vector<uint8_t>(Resize&, const std::string& target)>;
  struct NamedCall {
    const char* name;
    Call run;
  };
  static Call File(std::function<int32_t(Resize&, const std::string&)> method) {
    return [method = std::move(method)](Resize& r, const std::string& target) {
      std::remove(target.c_str());
      return method(r, target) == 1 ? ReadFile(target) : std::vector<uint8_t>();
    };
  }
  static Call Binary(int32_t w, int32_t h, int32_t type) {
    return [=](Resize& r, const std::string&) {
      const BinaryResult result = r.OutputBinary(w, h, type);
      return result.kind == BinaryResult::Kind::kBytes ? result.bytes.vector()
                                                       : std::vector<uint8_t>();
    };
  }

  // An object loaded as the sequence's object is: the source and the watermark picture.
  void Load(Resize& resize, const std::string& source) {
    resize.LoadSoucePic(source);
    resize.LoadImgMarkPic(mark_);
  }

  TempFolder folder_;
  const std::string first_ = folder_.File("first.jpg");
  const std::string second_ = folder_.File("second.jpg");
  const std::string mark_ = folder_.File("mark.bmp");
  const std::string png_ = folder_.File("mark.png");
  const std::string target_ = folder_.File("out.jpg");
};

TEST_F(KeptSource, EveryCallOfASequenceEqualsTheSameCallOnAFreshObject) {
  const NamedCall spic_full{"OutputSpic at the source's size",
                            File([](Resize& r, const std::string& t) {
                              int32_t w = 0, h = 0;
                              r.GetSourceInfo(w, h);
                              return r.OutputSpic(t, float(w), float(h), 0);
                            })};
  const NamedCall binary_full{"OutputBinary at the source's size", [](Resize& r, const auto& t) {
                                int32_t w = 0, h = 0;
                                r.GetSourceInfo(w, h);
                                return Binary(w, h, 0)(r, t);
                              }};
  const NamedCall eighth{"thumbnail at 1/8", File([](Resize& r, const std::string& t) {
                           return r.OutputSpic(t, 40, 0, 1);
                         })};
  const NamedCall half{"thumbnail at 1/2", Binary(150, 0, 1)};
  const NamedCall three_quarters{"three quarters", File([](Resize& r, const std::string& t) {
                                   return r.OutputSpic(t, 0.75f, 0.75f, 3);
                                 })};
  const NamedCall crop{"CropImage", File([](Resize& r, const std::string& t) {
                         return r.CropImage(t, 100, 50, 200, 150);
                       })};
  const NamedCall turn90{"RotateImg 90", File([](Resize& r, const std::string& t) {
                           return r.RotateImg(t, 90, 0xFFFFFF, -1);
                         })};
  const NamedCall turn30{"RotateImg 30", File([](Resize& r, const std::string& t) {
                           return r.RotateImg(t, 30, 0x336699, -1);
                         })};
  const NamedCall text{"AddTxtMark", File([](Resize& r, const std::string& t) {
                         return r.AddTxtMark(t, "Pictora", 0x00FFFF, 12, 20, 70, 0, 50, 45, 2);
                       })};
  const NamedCall image_mark{"AddImgMark", File([](Resize& r, const std::string& t) {
                               return r.AddImgMark(t, 30, 20, 0xFFFFFF, 60);
                             })};
  const std::string png = png_;
  const NamedCall png_mark{"AddImgMarkByPng", File([png](Resize& r, const std::string& t) {
                             return r.AddImgMarkByPng(t, png, 5, 9, 80);
                           })};
  // A step is a call, or (call == nullptr) loading `load` or, with no file, Free.
  struct Step {
    const NamedCall* call;
    const std::string* load = nullptr;
  };
  const Step load_second{nullptr, &second_};
  const Step free_object{nullptr};
  const struct {
    const char* name;
    std::vector<Step> steps;
  } sequences[] = {
      {"a thumbnail after the full size", {{&spic_full}, {&eighth}, {&half}}},
      {"the full size after a thumbnail", {{&eighth}, {&spic_full}, {&binary_full}, {&spic_full}}},
      {"thumbnails at different scales",
       {{&eighth}, {&half}, {&eighth}, {&three_quarters}, {&half}, {&eighth}}},
      {"after LoadSoucePic of another file",
       {{&spic_full}, {&half}, load_second, {&spic_full}, {&half}, {&eighth}}},
      {"after Free", {{&three_quarters}, free_object, {&binary_full}, {&eighth}, {&spic_full}}},
      {"marks drawn between", {{&spic_full}, {&image_mark}, {&text}, {&png_mark}, {&spic_full}}},
      {"every call, twice",
       {{&spic_full},      {&binary_full}, {&eighth},      {&half},   {&three_quarters},
        {&crop},           {&turn90},      {&turn30},      {&text},   {&image_mark},
        {&png_mark},       {&spic_full},   {&binary_full}, {&eighth}, {&half},
        {&three_quarters}, {&crop},        {&turn90},      {&turn30}, {&text},
        {&image_mark},     {&png_mark}}},
  };
  for (const auto& sequence : sequences) {
    Resize resize;
    std::string source = first_;
    Load(resize, source);
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      if (step.call == nullptr) {
        if (step.load != nullptr) {
          source = *step.load;
          resize.LoadSoucePic(source);
        } else {
          EXPECT_EQ(resize.Free(), 1);
        }
        continue;
      }
      SCOPED_TRACE(std::string(sequence.name) + ", step " + std::to_string(i) + ": " +
                   step.call->name);
      Resize fresh;
      Load(fresh, source);
      const std::vector<uint8_t> expected = step.call->run(fresh, target_);
      ASSERT_FALSE(expected.empty()) << fresh.ErrorInfo();
      const std::vector<uint8_t> got = step.call->run(resize, target_);
      EXPECT_TRUE(got == expected) << resize.ErrorInfo();
    }
  }
}

// A source that does not decode is never kept as if it had: every call fails, every time.
TEST_F(KeptSource, ADamagedSourceFailsEveryTime) {
  std::vector<uint8_t> jpeg = ReadFile(first_);
  for (size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 64; i += 2)
    jpeg[i] = 0xFF, jpeg[i + 1] = 0;
  const std::string damaged = folder_.File("damaged.jpg");
  WriteFile(damaged, jpeg);
  Resize resize;
  Load(resize, damaged);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(resize.OutputSpic(target_, 640, 480, 0), 0);
    EXPECT_EQ(resize.OutputSpic(target_, 40, 0, 1), 0);
    EXPECT_EQ(resize.OutputBinary(150, 0, 1).kind, BinaryResult::Kind::kEmpty);
    EXPECT_EQ(resize.RotateImg(target_, 90, 0, -1), 0);
    EXPECT_EQ(resize.AddImgMark(target_, 0, 0, 0, 50), 0);
    EXPECT_EQ(resize.CropImage(target_, 0, 0, 640, 480), 0);
  }
}

// The decoded source of 3000 x 2000 (18 MB) stays with the object after its second output
// that decodes it whole, and goes with Free, and with LoadSoucePic.
TEST_F(KeptSource, KeptPixelsGoWithFreeAndLoadSoucePic) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer holds freed memory back";
  const std::string big = folder_.File("big.jpg");
  WriteFile(big, EncodeJpeg(Grained(3000, 2000, 1), 80));
  Resize resize;
  resize.LoadSoucePic(big);
  const double loaded = ResidentMegabytes();
  // Turned, the source is read whole; nothing else of the call stays.
  ASSERT_EQ(resize.RotateImg(target_, 90, 0, -1), 1) << resize.ErrorInfo();
  EXPECT_LT(ResidentMegabytes() - loaded, 9.0);  // not half of the picture
  ASSERT_EQ(resize.RotateImg(target_, 90, 0, -1), 1) << resize.ErrorInfo();
  const double kept = ResidentMegabytes();
  EXPECT_GT(kept - loaded, 15.0);
  ASSERT_EQ(resize.Free(), 1);
  EXPECT_GT(kept - ResidentMegabytes(), 15.0);

  // Stretched to 2/3, the source is read whole too; the canvas stays in its slot.
  for (int call = 0; call < 2; ++call) {
    ASSERT_EQ(resize.OutputSpic(target_, 2000, 0, 1), 1) << resize.ErrorInfo();
  }
  const double with_canvas = ResidentMegabytes();
  resize.LoadSoucePic(big);
  EXPECT_GT(with_canvas - ResidentMegabytes(), 15.0);
}

}  // namespace
}  // namespace pictora::facade
