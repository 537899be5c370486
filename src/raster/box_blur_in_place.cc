// The box blur of a 24-bit picture in its own rows, band by band: only a band of 32-bit
// rows (with the window's rows above and below it) is ever held besides the picture.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/box_blur.h"

namespace pictora::raster {
namespace {

void Widen(const uint8_t* in, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 0;
  }
}

void Narrow(const uint8_t* in, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
}

}  // namespace

int32_t InPlaceBlurBandRows(int32_t radius) { return std::max(128, 2 * radius); }

BlurResult BoxBlurInPlace(const PixelView& picture, int32_t radius) {
  const int32_t width = picture.width, height = picture.height;
  if (picture.empty() || picture.format != pixels::PixelFormat::kBgr24 ||
      std::abs(picture.stride) < 3 * static_cast<ptrdiff_t>(width) || radius < 0 ||
      !blur_detail::SumsFit(width, height, radius)) {
    return BlurResult::kRefused;
  }
  const int32_t band = InPlaceBlurBandRows(radius);
  // Rows [first, last) of the picture as they were before any was blurred, 32 bits each.
  const size_t row_bytes = 4 * static_cast<size_t>(width);
  const size_t held_rows = std::min<int64_t>(height, int64_t{band} + 2 * int64_t{radius});
  std::vector<uint8_t> source(held_rows * row_bytes), blurred(held_rows * row_bytes);
  int32_t first = 0, last = 0;
  for (int32_t a = 0; a < height; a += band) {
    const int32_t b = std::min(height, a + band);
    // Every row of a window around rows [a, b) lies in [from, to); clipped there as at
    // the picture's edges, so those rows of the band's blur are the picture's.
    const int32_t from = std::max(0, a - radius);
    const int32_t to = static_cast<int32_t>(std::min<int64_t>(height, int64_t{b} + radius));
    // Rows from `from` on that were read for the last band move to the front; the rest
    // (not yet written over) are read from the picture.
    const int32_t kept = std::max(0, last - from);
    std::memmove(source.data(), source.data() + (from - first) * row_bytes, kept * row_bytes);
    for (int32_t y = from + kept; y < to; ++y) {
      Widen(picture.Row(y), source.data() + (y - from) * row_bytes, width);
    }
    first = from, last = to;
    const auto view = [&](std::vector<uint8_t>& rows) {
      return PixelView::Of(rows.data(), width, to - from, static_cast<ptrdiff_t>(row_bytes),
                           pixels::PixelFormat::kBgrx32);
    };
    const BlurResult result = BoxBlur(view(source), view(blurred), radius);
    if (result != BlurResult::kDone) return result;
    for (int32_t y = a; y < b; ++y) {
      Narrow(blurred.data() + (y - from) * row_bytes, picture.Row(y), width);
    }
  }
  return BlurResult::kDone;
}

}  // namespace pictora::raster
