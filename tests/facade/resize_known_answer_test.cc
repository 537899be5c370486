// Whole output files of Resize against hashes recorded in data/known_outputs.txt: the
// full-size outputs, a crop past the picture's edge (the canvas's resource picture shows
// there), rotations and a thumbnail of a BMP the test makes (BMP sources decode exactly, so
// every byte comes from this project's code). With PICTORA_FACADE_KAT_OUT set to a folder,
// the test writes the source and the outputs there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "facade/resize.h"
#include "facade/resize_fixtures.h"
#include "support/hashes.h"

namespace pictora::facade {
namespace {

using namespace pictora::facade::testing;

std::map<std::string, std::string> RecordedHashes() {
  return pictora::testing::ReadRecordedHashes(std::string(PICTORA_FACADE_TEST_DATA) +
                                              "/known_outputs.txt");
}

// 97 x 61 (rows padded), gradients with a little pseudo-random grain.
Image Source() {
  uint32_t state = 7;
  return MakeImage(97, 61, [&](int32_t x, int32_t y) {
    state = state * 1664525u + 1013904223u;
    const auto grain = static_cast<int32_t>(state >> 28);
    return Rgb{uint8_t(x * 2 + grain), uint8_t(y * 4 + grain), uint8_t((x + y) * 3 % 256)};
  });
}

TEST(KnownAnswer, OutputsMatchRecordedHashes) {
  TempFolder folder;
  const char* out_folder = std::getenv("PICTORA_FACADE_KAT_OUT");
  const std::string dir = out_folder != nullptr ? out_folder : folder.File("");
  const std::string source = dir + "/source.bmp";
  WriteFile(source, EncodeBmp(Source()));
  Resize resize;
  resize.LoadSoucePic(source);
  const auto file = [&](const char* name) { return dir + "/" + name + ".jpg"; };
  const struct {
    const char* name;
    std::function<bool()> run;
  } cases[] = {
      {"spic_full", [&] { return resize.OutputSpic(file("spic_full"), 97, 61, 0) == 1; }},
      {"binary_full",
       [&] {
         const BinaryResult result = resize.OutputBinary(97, 61, 0);
         if (result.kind != BinaryResult::Kind::kBytes) return false;
         WriteFile(
             file("binary_full"),
             std::vector<uint8_t>(result.bytes.data(), result.bytes.data() + result.bytes.size()));
         return true;
       }},
      {"crop_inside", [&] { return resize.CropImage(file("crop_inside"), 11, 7, 50, 33) == 1; }},
      {"crop_past_edge",
       [&] { return resize.CropImage(file("crop_past_edge"), 70, 40, 40, 30) == 1; }},
      {"rotate_30", [&] { return resize.RotateImg(file("rotate_30"), 30, 0x336699, -1) == 1; }},
      {"rotate_90", [&] { return resize.RotateImg(file("rotate_90"), 90, 0xFFFFFF, -1) == 1; }},
      {"rotate_359_own_size",
       [&] { return resize.RotateImg(file("rotate_359_own_size"), 359, 0, 0) == 1; }},
      {"thumbnail_40", [&] { return resize.OutputSpic(file("thumbnail_40"), 40, 0, 1) == 1; }},
  };
  const auto hashes = RecordedHashes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.run()) << resize.ErrorInfo();
    if (out_folder != nullptr) continue;
    const std::vector<uint8_t> bytes = ReadFile(file(c.name));
    const auto recorded = hashes.find(c.name);
    ASSERT_NE(recorded, hashes.end()) << "no recorded hash";
    EXPECT_EQ(pictora::testing::Fnv1a64(bytes.data(), bytes.size()), recorded->second);
  }
}

}  // namespace
}  // namespace pictora::facade
