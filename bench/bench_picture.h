// The 4000 x 3000 picture the encoder benchmarks and their peer scripts share, and a
// 24-bit DIB section holding it, selected into a memory context as a canvas is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace pictora::bench {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// The picture the cjpeg script encodes too (written as PPM with --ppm=path): gradients,
// a wave pattern and noise from a fixed generator.
inline std::vector<uint8_t> BenchPicture() {
  std::vector<uint8_t> rgb(size_t(3) * kWidth * kHeight);
  uint64_t state = 1;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const int wave = int(40 * std::sin(x / 37.0) * std::cos(y / 23.0));
      const int base[3] = {x * 255 / kWidth, y * 255 / kHeight, (x + y) * 255 / (kWidth + kHeight)};
      for (int c = 0; c < 3; ++c) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const int noise = int((state >> 33) % 25) - 12;
        rgb[3 * (size_t(y) * kWidth + x) + c] = uint8_t(std::clamp(base[c] + wave + noise, 0, 255));
      }
    }
  }
  return rgb;
}

inline const std::vector<uint8_t>& Picture() {
  static const std::vector<uint8_t> picture = BenchPicture();
  return picture;
}

// The picture in a 24-bit DIB section selected into a memory context, as a canvas is.
class Canvas {
 public:
  Canvas() : surface_(gdi::MemorySurface::Create(kWidth, kHeight, 24)) {
    const gdi::PixelAccess pixels = surface_.Write();
    const pixels::PixelView& view = pixels.writable();
    const std::vector<uint8_t>& rgb = Picture();
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = view.Row(y);
      for (int32_t x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = rgb[3 * (size_t(y) * kWidth + x) + c];
      }
    }
  }
  gdi::HDC dc() const { return surface_.hdc(); }
  // The bottom-up rows, kStride bytes apart.
  const uint8_t* bits() const { return surface_.Read().view().Row(kHeight - 1); }
  static constexpr uint32_t kStride = (3 * uint32_t{kWidth} + 3) & ~uint32_t{3};

 private:
  gdi::MemorySurface surface_;
};

}  // namespace pictora::bench
