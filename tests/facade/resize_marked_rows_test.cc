// Marks on a JPEG source are drawn band by band onto its rows as they decode, without its
// whole pixels: the file written is the one the same marks on a BMP of the decoded pixels
// (marked whole) give, for marks inside, across the edges and across many bands, and for
// text marks with shadows, turned, across bands and edges.
#include <gtest/gtest.h>

#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "platform/picture.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

// A JPEG of the picture, and a BMP of the pixels it decodes to, in the folder.
struct Sources {
  Sources(const TempFolder& folder, const Image& image)
      : jpeg(folder.File("source.jpg")), bmp(folder.File("source.bmp")) {
    const std::vector<uint8_t> bytes = EncodeJpeg(image, 90);
    WriteFile(jpeg, bytes);
    picture::LoadPictureFromBytes(bytes)->SaveAsBitmapFile(bmp);
  }
  std::string jpeg, bmp;
};

TEST(MarkedRows, MarksWriteWhatTheMarksOnTheWholePixelsWrite) {
  TempFolder folder;
  const auto [jpeg, bmp] = Sources(folder, MakeImage(97, 300, [](int32_t x, int32_t y) {
                                     return Rgb{uint8_t(x * 5 + y), uint8_t(y * 3), uint8_t(x ^ y)};
                                   }));
  const std::string mark = folder.File("mark.bmp"), mask = folder.File("mask.bmp");
  const std::string png = folder.File("mark.png");
  WriteFile(mark, pictora::testing::WriteBmp24(30, 90, [](int x, int y) {
              return (x + y) % 7 == 0 ? pictora::testing::Bgr{255, 255, 255}
                                      : pictora::testing::Bgr{uint8_t(x * 8), 40, uint8_t(y)};
            }));
  WriteFile(mask, pictora::testing::WriteBmp24(30, 90, [](int x, int) {
              return pictora::testing::Bgr{uint8_t(x * 8), 0, 0};
            }));
  pictora::testing::PngOptions rgba;
  rgba.colour_type = 6;
  WriteFile(
      png, pictora::testing::WritePng(rgba, 30, 90, [](int x, int y) {
        return std::vector<uint16_t>{uint16_t(y * 2), uint16_t(x * 8), 99, uint16_t(x * y % 256)};
      }));
  // (across, down): inside, across the top and left edges, across the bottom, past it.
  const std::pair<int32_t, int32_t> places[] = {{10, 40}, {-5, -20}, {80, 250}, {3, 299}, {0, 400}};
  const struct {
    const char* name;
    std::function<int32_t(Resize&, const std::string&, int32_t, int32_t)> run;
  } methods[] = {
      {"AddImgMark", [&](Resize& r, const std::string& t, int32_t a,
                         int32_t d) { return r.AddImgMark(t, a, d, 0xFFFFFF, 70); }},
      {"AddImgMark with a mask",
       [&](Resize& r, const std::string& t, int32_t a, int32_t d) {
         return r.AddImgMark(t, a, d, 0xFFFFFF, 70, mask);
       }},
      {"AddImgMarkByPng", [&](Resize& r, const std::string& t, int32_t a,
                              int32_t d) { return r.AddImgMarkByPng(t, png, a, d, 80); }},
  };
  for (const auto& method : methods) {
    for (const auto& [across, down] : places) {
      SCOPED_TRACE(std::string(method.name) + " at " + std::to_string(across) + "," +
                   std::to_string(down));
      const std::string marked = folder.File("marked.jpg"), expected = folder.File("expected.jpg");
      for (const auto& [source, target] : {std::pair{jpeg, marked}, std::pair{bmp, expected}}) {
        Resize resize;
        resize.LoadSoucePic(source);
        resize.LoadImgMarkPic(mark);
        ASSERT_EQ(method.run(resize, target, across, down), 1) << resize.ErrorInfo();
      }
      EXPECT_EQ(ReadFile(marked), ReadFile(expected));
    }
  }
}

TEST(MarkedRows, TextMarksWriteWhatTheTextOnTheWholePixelsWrites) {
  TempFolder folder;
  const auto [jpeg, bmp] = Sources(folder, MakeImage(160, 300, [](int32_t x, int32_t y) {
                                     return Rgb{uint8_t(x + y), 90, uint8_t(y)};
                                   }));
  struct Case {
    int32_t top, left, rotate, blur;
  };
  // Rows 31 to 33 straddle the first bands' edges; 290 runs off the bottom, -20 off the top.
  const Case cases[] = {{31, 5, 0, 2},   {150, -30, 0, 0},  {290, 20, 0, 4},
                        {-20, 10, 0, 1}, {120, 40, 450, 3}, {200, 100, 2700, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.top) + "," + std::to_string(c.left) + " turned " +
                 std::to_string(c.rotate));
    const std::string marked = folder.File("marked.jpg"), expected = folder.File("expected.jpg");
    for (const auto& [source, target] : {std::pair{jpeg, marked}, std::pair{bmp, expected}}) {
      Resize resize;
      resize.LoadSoucePic(source);
      resize.SetTxtMarkFont("DejaVu Sans");
      resize.SetTxtMarkHeight(12);
      resize.SetMarkRotate(c.rotate);
      ASSERT_EQ(resize.AddTxtMark(target, "Mark 42 gjy", 0x20F0F0, c.top, c.left, 80, 0x202020, 60,
                                  45, 4, c.blur),
                1)
          << resize.ErrorInfo();
    }
    EXPECT_EQ(ReadFile(marked), ReadFile(expected));
  }
}

}  // namespace
}  // namespace pictora::facade
