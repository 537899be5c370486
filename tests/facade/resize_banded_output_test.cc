// Outputs that copy a JPEG source pixel for pixel (OutputSpic and OutputBinary at its own
// size, crops inside it) sample its rows as they are decoded, without a canvas. They must
// give the very bytes the canvas gives: the same calls on a BMP of the decoded pixels,
// which always draw the canvas, are the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "platform/picture.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;
using pictora::testing::JpegColour;
using pictora::testing::JpegOptions;

// One JPEG to generate. The size here is that of the stored pixels; the jobs get theirs from
// GetSourceInfo, since an EXIF quarter turn exchanges width and height.
struct Source {
  const char* name;
  JpegOptions options;
  int32_t width, height;  // as stored
};

// The luma factors choose the chroma subsampling: 2 and 2 give 4:2:0, 2 and 1 give 4:2:2, 1 and 1
// give 4:4:4.
JpegOptions Options(JpegColour colour, bool progressive, int luma_h, int luma_v,
                    int orientation = 0, int restart_interval = 0) {
  JpegOptions o;
  o.colour = colour;
  o.progressive = progressive;
  o.quality = 85;
  o.luma_h = luma_h;
  o.luma_v = luma_v;
  o.orientation = orientation;
  o.restart_interval = restart_interval;
  return o;
}

// Most sizes are no multiple of the 16-pixel MCU of 4:2:0, so the last column and row of blocks
// are partly padding: 203 is 12 * 16 + 11. At 50 x 40 a row has 4 MCUs, so a restart interval of 3
// puts markers in mid-row.
const Source kSources[] = {
    {"4:2:0 baseline, many windows tall", Options(JpegColour::kYcc, false, 2, 2), 203, 517},
    {"4:2:0 progressive", Options(JpegColour::kYcc, true, 2, 2), 77, 61},
    {"4:4:4", Options(JpegColour::kYcc, false, 1, 1), 45, 141},
    {"4:2:2 progressive", Options(JpegColour::kYcc, true, 2, 1), 38, 70},
    {"grey", Options(JpegColour::kGrey, false, 1, 1), 33, 17},
    {"one pixel", Options(JpegColour::kYcc, false, 2, 2), 1, 1},
    {"restart markers", Options(JpegColour::kYcc, false, 2, 2, 0, 3), 50, 40},
    {"Adobe CMYK", Options(JpegColour::kCmykAdobe, false, 1, 1), 20, 13},
    {"EXIF turned a quarter", Options(JpegColour::kYcc, false, 2, 2, 6), 35, 22},
    {"EXIF mirrored", Options(JpegColour::kYcc, false, 2, 2, 2), 29, 18},
};

struct Job {
  const char* name;
  // The output's bytes; empty when the call failed.
  std::function<std::vector<uint8_t>(Resize&, const std::string& target, int32_t w, int32_t h)> run;
};

// A failed call becomes an empty vector without reading the target, which may not exist.
std::vector<uint8_t> FileOf(bool ok, const std::string& target) {
  return ok ? ReadFile(target) : std::vector<uint8_t>{};
}

const Job kJobs[] = {
    {"OutputSpic at the source's size",
     [](Resize& r, const std::string& t, int32_t w, int32_t h) {
       return FileOf(r.OutputSpic(t, float(w), float(h), 0) == 1, t);
     }},
    {"OutputBinary at the source's size",
     [](Resize& r, const std::string&, int32_t w, int32_t h) {
       return r.OutputBinary(w, h, 0).bytes.vector();
     }},
    {"CropImage of the whole",
     [](Resize& r, const std::string& t, int32_t w, int32_t h) {
       return FileOf(r.CropImage(t, 0, 0, w, h) == 1, t);
     }},
    {"CropImage inside, at odd offsets",
     [](Resize& r, const std::string& t, int32_t w, int32_t h) {
       // The clamps keep the crop inside small sources: 33 x 17 gives a 26 x 10 crop at (3, 5),
       // while 1 x 1 gives the single pixel at (0, 0).
       const int32_t x = std::min(3, w - 1), y = std::min(5, h - 1);
       return FileOf(r.CropImage(t, x, y, std::max(1, w - x - 4), std::max(1, h - y - 2)) == 1, t);
     }},
    {"CropImage of the bottom right corner",
     [](Resize& r, const std::string& t, int32_t w, int32_t h) {
       // Subtracting the halved size rounds the extent up, so odd sizes still reach the last
       // pixel: 33 x 17 is cropped from (16, 8) at 17 x 9.
       return FileOf(r.CropImage(t, w / 2, h / 2, w - w / 2, h - h / 2) == 1, t);
     }},
};

TEST(BandedOutputs, GiveTheBytesOfTheCanvas) {
  TempFolder folder;
  for (const Source& source : kSources) {
    const std::vector<uint8_t> jpeg =
        pictora::testing::WriteJpeg(source.options, source.width, source.height, [](int x, int y) {
          return pictora::testing::Bgr{uint8_t(x * 7 + y), uint8_t(y * 5 - x),
                                       uint8_t((x ^ y) * 9)};
        });
    const std::string jpeg_path = folder.File("source.jpg");
    WriteFile(jpeg_path, jpeg);
    const std::string bmp_path = folder.File("source.bmp");
    // The folder is shared by all sources, so the bitmap of the previous one must not remain if
    // saving fails.
    std::filesystem::remove(bmp_path);
    const picture::PicturePtr decoded = picture::LoadPictureFromBytes(jpeg);
    ASSERT_NE(decoded, nullptr) << source.name;
    decoded->SaveAsBitmapFile(bmp_path);
    Resize shown;
    shown.LoadSoucePic(jpeg_path);
    int32_t w = 0, h = 0;
    ASSERT_EQ(shown.GetSourceInfo(w, h), 1);
    for (const Job& job : kJobs) {
      SCOPED_TRACE(std::string(source.name) + " / " + job.name);
      // Each run starts with a new Resize and no target file, so neither a loaded picture nor old
      // output can pass from one run to the other.
      auto output = [&](const std::string& path) {
        const std::string target = folder.File("out.jpg");
        std::filesystem::remove(target);
        Resize resize;
        resize.LoadSoucePic(path);
        return job.run(resize, target, w, h);
      };
      const std::vector<uint8_t> expected = output(bmp_path);
      // Two failed calls would both give empty vectors and compare equal, so the reference must
      // have succeeded first.
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(output(jpeg_path), expected);
    }
  }
}

}  // namespace
}  // namespace pictora::facade
