// Objects of several threads sharing bitmaps by handle: cImage objects painting one board
// (and each other) while cJpeg objects sample it and another cImage copies it. Each object
// belongs to one thread; only the handles are shared. Every picture a thread takes of the
// board must be one whole paint, never rows of two: a paint and a read of the same bitmap
// never overlap. Run under ThreadSanitizer by scripts/test.d/30-tsan.sh, which also
// catches a data race the pictures alone would not show.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "component/component.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"

namespace pictora::component {
namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int kPainters = 3;
constexpr int kRounds = 12;

const testing::Bgr kColours[kPainters] = {{30, 30, 200}, {30, 200, 30}, {200, 30, 30}};

Variant Call(Object& object, const char* member, std::vector<Variant> args) {
  return Invoke(object, member, MemberKind::kMethod, args);
}

int32_t Hdc(Object& image) { return ToInt32(Invoke(image, "hdc", MemberKind::kPropertyGet, {})); }

// Which colour every pixel of a B, G, R top-down picture is near, or -1 when they are
// not all near one of them (black, before any paint, is kPainters).
int FlatColour(const uint8_t* rgb, size_t pixels, size_t step, int tolerance) {
  auto near = [&](const uint8_t* p, const testing::Bgr& c) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
           std::abs(p[2] - c.b) <= tolerance;
  };
  std::vector<testing::Bgr> candidates(std::begin(kColours), std::end(kColours));
  candidates.push_back({0, 0, 0});
  for (size_t c = 0; c < candidates.size(); ++c) {
    bool all = true;
    for (size_t i = 0; i < pixels && all; ++i) all = near(rgb + i * step, candidates[c]);
    if (all) return static_cast<int>(c);
  }
  return -1;
}

TEST(SharedBitmapThreads, PaintsAndReadsOfOneBitmapNeverOverlap) {
  const pictora::testing::TempFolder folder;
  // The board: a 24-bit cImage that every thread reaches by its handle only.
  ObjectPtr board = CreateObject("Pictora.cImage");
  ASSERT_TRUE(
      Call(*board, "Create", {Variant::Int32(kWidth), Variant::Int32(kHeight), Variant::Int16(24)})
          .boolean());
  const int32_t board_dc = Hdc(*board);
  // The painters: each a cImage of one flat colour, made from a picture file.
  std::vector<ObjectPtr> painters;
  for (int i = 0; i < kPainters; ++i) {
    const std::string path = folder.File("colour" + std::to_string(i) + ".bmp");
    testing::WriteFile(path,
                       testing::WriteBmp24(kWidth, kHeight, [&](int, int) { return kColours[i]; }));
    painters.push_back(CreateObject("Pictora.cImage"));
    Variant bits = Variant::Int16(24);
    ASSERT_TRUE(Call(*painters.back(), "CopyStdPicture",
                     {Variant::Object(LoadPicture(path)), Variant::Ref(&bits)})
                    .boolean());
  }
  const int32_t first_painter_dc = Hdc(*painters[0]);

  std::atomic<int> torn{0}, unread{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kPainters; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        Call(*painters[i], "PaintHDC",
             {Variant::Int32(board_dc), Variant::Int32(0), Variant::Int32(0),
              Variant::Int32(0x00CC0020)});
      }
    });
  }
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&] {
      ObjectPtr jpeg = CreateObject("Pictora.cJpeg");
      for (int round = 0; round < kRounds; ++round) {
        Call(*jpeg, "SampleHDC",
             {Variant::Int32(board_dc), Variant::Int32(kWidth), Variant::Int32(kHeight),
              Variant::Int32(0), Variant::Int32(0)});
        const Variant jpeg_bytes = Call(*jpeg, "SaveBinary", {});
        testing::Decoded decoded;
        if (jpeg_bytes.type() != VarType::kBytes ||
            !testing::DecodeJpeg(jpeg_bytes.bytes().data(), jpeg_bytes.bytes().size(), decoded)) {
          ++unread;
          continue;
        }
        if (FlatColour(decoded.pixels.data(), decoded.pixels.size() / 3, 3, 12) < 0) ++torn;
      }
    });
  }
  // A copier: takes the board into a cImage of its own and checks the copy, then paints
  // it onto the first painter, which is meanwhile painting the board: two bitmaps each
  // written by one thread while another reads it.
  threads.emplace_back([&] {
    ObjectPtr copy = CreateObject("Pictora.cImage");
    ObjectPtr jpeg = CreateObject("Pictora.cJpeg");
    for (int round = 0; round < kRounds; ++round) {
      if (!Call(*copy, "CopyHDC",
                {Variant::Int32(board_dc), Variant::Int32(kWidth), Variant::Int32(kHeight),
                 Variant::Int16(24), Variant::Int32(0), Variant::Int32(0)})
               .boolean()) {
        ++unread;
        continue;
      }
      Call(*copy, "PaintHDC",
           {Variant::Int32(first_painter_dc), Variant::Int32(0), Variant::Int32(0),
            Variant::Int32(0x00CC0020)});
      Call(*copy, "Greyscale", {});
      Call(*jpeg, "SampleHDC",
           {Variant::Int32(Hdc(*copy)), Variant::Int32(kWidth), Variant::Int32(kHeight),
            Variant::Int32(0), Variant::Int32(0)});
      const Variant bytes = Call(*jpeg, "SaveBinary", {});
      testing::Decoded decoded;
      if (bytes.type() != VarType::kBytes ||
          !testing::DecodeJpeg(bytes.bytes().data(), bytes.bytes().size(), decoded) ||
          FlatColour(decoded.pixels.data(), decoded.pixels.size() / 3, 3, 12) < 0) {
        ++torn;
      }
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(unread.load(), 0);
}

}  // namespace
}  // namespace pictora::component
