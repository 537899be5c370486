// BlendHDC and BlendHDCMasked on real contexts: placement, clipping at every edge, the key
// tested before the mask, and a mask smaller than the rectangle.
#include <gtest/gtest.h>

#include <optional>

#include "platform/draw/draw_helpers.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

using gdi::testing::Canvas;

// Word of pixel (x, y), 0 outside the canvas (as a fresh bitmap reads).
uint32_t WordAt(const Canvas& c, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return 0;
  return c.Bgr(x, y);
}

struct Placement {
  const char* name;
  int32_t x, y;
};

TEST(BlendHDC, ChangesOnlyTheOverlapAsMixColorSays) {
  const Placement placements[] = {
      {"inside", 2, 1},      {"left edge", -2, 2},
      {"top edge", 3, -1},   {"right edge", 7, 1},
      {"bottom edge", 1, 5}, {"all corners", -1, -1},
      {"outside", 20, 2},    {"far outside", -INT32_MAX, INT32_MAX - 1},
  };
  constexpr uint32_t kKey = 0x00112233;
  for (bool masked : {false, true}) {
    for (const Placement& at : placements) {
      Canvas dest(9, 7, 24), source(4, 3, 24), mask(3, 2, 24);
      dest.Randomise(1);
      source.Randomise(2);
      mask.Randomise(3);
      // One watermark pixel in the key colour; its mask pixel is full white, so only the
      // key keeps it out.
      source.At(1, 1)[0] = 0x33, source.At(1, 1)[1] = 0x22, source.At(1, 1)[2] = 0x11;
      mask.At(1, 1)[0] = mask.At(1, 1)[1] = mask.At(1, 1)[2] = 0xFF;
      // A mask pixel whose blue byte is far from its brightness.
      mask.At(0, 0)[0] = 200, mask.At(0, 0)[1] = 10, mask.At(0, 0)[2] = 10;
      Canvas before(9, 7, 24);
      gdi::BitBlt(before.dc, 0, 0, 9, 7, dest.dc, 0, 0, gdi::SRCCOPY);
      // The rectangle is 5 x 4, one more than the source each way: its last row and
      // column read the source as 0, and the mask covers only 3 x 2 of it.
      constexpr uint8_t kWeight = 178;
      if (masked) {
        BlendHDCMasked(dest.dc, at.x, at.y, 5, 4, source.dc, 0, 0, kWeight, kKey, mask.dc);
      } else {
        BlendHDC(dest.dc, at.x, at.y, 5, 4, source.dc, 0, 0, kWeight, kKey);
      }
      for (int32_t y = 0; y < dest.height; ++y) {
        for (int32_t x = 0; x < dest.width; ++x) {
          const uint32_t d = before.Bgr(x, y);
          uint32_t expected = d;
          const int64_t kx = int64_t{x} - at.x, ky = int64_t{y} - at.y;
          if (kx >= 0 && ky >= 0 && kx < 5 && ky < 4) {
            const auto i = static_cast<int32_t>(kx), j = static_cast<int32_t>(ky);
            const uint32_t s = WordAt(source, i, j);
            if (s != kKey) {
              const uint8_t m = static_cast<uint8_t>(WordAt(mask, i, j));
              expected = MixColor(d, masked ? MixColor(d, s, m) : s, kWeight) & 0xFFFFFF;
            }
          }
          ASSERT_EQ(dest.Bgr(x, y), expected)
              << (masked ? "masked " : "") << at.name << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(BlendHDC, SourceOffsetWeightsAndEmptyRectangles) {
  Canvas dest(6, 5, 24), source(6, 5, 24), before(6, 5, 24);
  dest.Randomise(4);
  source.Randomise(5);
  gdi::BitBlt(before.dc, 0, 0, 6, 5, dest.dc, 0, 0, gdi::SRCCOPY);
  // Weight 0 and empty or negative sizes change nothing.
  BlendHDC(dest.dc, 0, 0, 6, 5, source.dc, 0, 0, 0, 0xFFFFFFFF);
  BlendHDC(dest.dc, 0, 0, 0, 5, source.dc, 0, 0, 255, 0xFFFFFFFF);
  BlendHDC(dest.dc, 0, 0, 6, -5, source.dc, 0, 0, 255, 0xFFFFFFFF);
  BlendHDCMasked(dest.dc, 0, 0, 6, 5, source.dc, 0, 0, 0, 0xFFFFFFFF, source.dc);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(dest.Bgr(x, y), before.Bgr(x, y));
  }
  // Weight 255 with a key of no colour copies the source rectangle at (2, 1) exactly.
  BlendHDC(dest.dc, 1, 2, 3, 2, source.dc, 2, 1, 255, 0x01000000);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
      ASSERT_EQ(dest.Bgr(x, y), inside ? source.Bgr(x + 1, y - 1) : before.Bgr(x, y))
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace pictora::watermark
