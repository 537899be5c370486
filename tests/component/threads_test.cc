// Separate objects used from separate threads at once: each thread creates its objects
// through the dispatch layer, loads and measures its own pictures, and must see exactly
// its own sizes. Run under ThreadSanitizer by scripts/test.d/30-tsan.sh.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "component/bmp_fixture.h"
#include "component/component.h"
#include "platform/picture.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

namespace pictora::component {
namespace {

struct Sizes {
  int32_t width = 0, height = 0, picture_width = 0, picture_height = 0;
  size_t jpeg_bytes = 0;
  bool operator==(const Sizes&) const = default;
};

Sizes Measure(const std::string& path) {
  Sizes s;
  ObjectPtr picture = LoadPicture(path);
  s.picture_width = ToInt32(Invoke(*picture, "Width", MemberKind::kPropertyGet, {}));
  s.picture_height = ToInt32(Invoke(*picture, "Height", MemberKind::kPropertyGet, {}));
  ObjectPtr resize = CreateObject("pictora.resize");
  Invoke(*resize, "LoadSoucePic", MemberKind::kMethod, std::vector{Variant::String(path)});
  Variant w, h;
  const std::vector<Variant> refs = {Variant::Ref(&w), Variant::Ref(&h)};
  if (ToInt32(Invoke(*resize, "GetSourceInfo", MemberKind::kMethod, refs)) != 1) return s;
  s.width = w.int32();
  s.height = h.int32();
  const std::vector<Variant> size = {Variant::Int32(8), Variant::Int32(8), Variant::Int32(0)};
  const Variant jpeg = Invoke(*resize, "OutputBinary", MemberKind::kMethod, size);
  if (jpeg.type() == VarType::kBytes) s.jpeg_bytes = jpeg.bytes().size();
  return s;
}

TEST(Threads, SeparateObjectsLoadAndMeasurePicturesAtOnce) {
  const pictora::testing::TempFolder folder;
  constexpr int kThreads = 6;
  constexpr int kRounds = 4;
  std::vector<std::string> paths;
  for (int i = 0; i < kThreads; ++i) {
    // Built up in steps: GCC 12 at -O3 reports a false -Wrestrict for "p" + to_string(i) + ".bmp".
    std::string name = "p";
    name += std::to_string(i);
    name += ".bmp";
    paths.push_back(folder.File(name));
    WriteBmp(paths.back(), 16 + 3 * i, 9 + 2 * i);
  }
  std::vector<std::vector<Sizes>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) seen[i].push_back(Measure(paths[i]));
    });
  }
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kThreads; ++i) {
    const int32_t w = 16 + 3 * i;
    const int32_t h = 9 + 2 * i;
    ASSERT_EQ(seen[i].size(), size_t{kRounds});
    for (const Sizes& s : seen[i]) {
      EXPECT_EQ(s.width, w) << i;
      EXPECT_EQ(s.height, h) << i;
      EXPECT_EQ(s.picture_width, picture::PixelsToHiMetric(w)) << i;
      EXPECT_EQ(s.picture_height, picture::PixelsToHiMetric(h)) << i;
      EXPECT_GT(s.jpeg_bytes, 100u) << i;
      EXPECT_EQ(s, seen[i].front()) << i;
    }
  }
}

// The copies of a JPEG at its own size decode its rows straight into the encoder, with a
// row decoder of their own each: objects of several threads copying one file at once get
// the bytes one thread alone gets.
TEST(Threads, CopiesOfOneJpegAtOnceGiveTheSameBytes) {
  const pictora::testing::TempFolder folder;
  const std::string path = folder.File("copy.jpg");
  pictora::testing::WriteFile(
      path, pictora::testing::WriteJpeg({}, 61, 150, [](int x, int y) {
        return pictora::testing::Bgr{uint8_t(x * 3), uint8_t(y), uint8_t(x ^ y)};
      }));
  auto copy = [&] {
    ObjectPtr resize = CreateObject("pictora.resize");
    Invoke(*resize, "LoadSoucePic", MemberKind::kMethod, std::vector{Variant::String(path)});
    const std::vector<Variant> size = {Variant::Int32(61), Variant::Int32(150), Variant::Int32(0)};
    const Variant jpeg = Invoke(*resize, "OutputBinary", MemberKind::kMethod, size);
    return jpeg.type() == VarType::kBytes ? jpeg.bytes().vector() : std::vector<uint8_t>{};
  };
  const std::vector<uint8_t> alone = copy();
  ASSERT_FALSE(alone.empty());
  constexpr int kThreads = 6;
  std::vector<std::vector<uint8_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { seen[i] = copy(); });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(seen[i], alone) << i;
}

}  // namespace
}  // namespace pictora::component
