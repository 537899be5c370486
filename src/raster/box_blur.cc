// The box blur's definition in scalar code: 64-bit sums, every window sum checked against
// the 32-bit range before its pixel is written.
#include "raster/box_blur.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/simd_policy.h"
#include "raster/blur_rows.h"

namespace pictora::raster {
namespace blur_detail {

// Held as 64-bit values so that comparisons and arithmetic with them are done in 64 bits.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// Assumes every byte in the largest window is 255. In a large picture radius 1450 passes (2901 *
// 2901 * 255 = 2,146,029,255) and 1451 does not; a small picture passes at larger radii because
// its own size caps the window.
bool SumsFit(int32_t width, int32_t height, int32_t radius) {
  const int64_t side = 2 * int64_t{radius} + 1;
  return std::min<int64_t>(side, width) * std::min<int64_t>(side, height) * 255 <= kInt32Max;
}

// With radius 2,147,483,640 and width 10 the result is 8: pixel 7 reaches index 2,147,483,647 and
// pixel 8 would pass it. WalkRows writes those pixels, then reports overflow.
int32_t FirstRowLimit(int32_t width, int32_t radius) {
  if (int64_t{radius} + width - 1 <= kInt32Max) return width;
  return static_cast<int32_t>(kInt32Max - radius + 1);
}

// Offsets count even for rows outside the picture, which WalkRows passes as null. With stride 8000
// and radius 300,000, row 1 already fails (300,001 * 8000), whatever the height.
bool RowOffsetsFit(int32_t j, int32_t radius, int64_t stride) {
  const int64_t entering = int64_t{j} + radius;
  if (entering > kInt32Max) return false;
  const int64_t entering_offset = entering * stride;
  const int64_t leaving_offset = (int64_t{j} - radius - 1) * stride;
  return entering_offset <= kInt32Max && entering_offset >= kInt32Min &&
         leaving_offset <= kInt32Max && leaving_offset >= kInt32Min;
}

// For width 10 and radius 2: x = 0 gives 3 columns, x = 5 gives 5, x = 9 gives 3.
int32_t WindowColumns(int32_t x, int32_t width, int32_t radius) {
  const int64_t last = std::min<int64_t>(int64_t{x} + radius, width - 1);
  const int64_t first = std::max<int64_t>(int64_t{x} - radius, 0);
  return static_cast<int32_t>(last - first + 1);
}

namespace {

class ScalarEngine {
 public:
  // A radius past width - 1 adds no columns, so clamping it changes no window and keeps WriteRow's
  // first loop inside columns_. The width must be at least 1, which BoxBlur checks.
  ScalarEngine(int32_t width, int32_t radius)
      : width_(width), radius_(std::min(radius, width - 1)), columns_(4 * size_t(width)) {}

  void Move(const uint8_t* enter, const uint8_t* leave) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      columns_[i] += (enter ? enter[i] : 0) - (leave ? leave[i] : 0);
    }
  }

  // Slides one window sum along the row: each step adds the column coming in on the right and
  // takes off the one going out on the left, skipping those beyond the edges. Returns the index of
  // the first pixel not written.
  int32_t WriteRow(int32_t rows, int32_t limit, uint8_t* out) const {
    int64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i <= radius_; ++i) Add(i, 1, sum);
    for (int32_t x = 0; x < limit; ++x) {
      if (x > 0) {
        if (x + radius_ < width_) Add(x + radius_, 1, sum);
        if (x - radius_ - 1 >= 0) Add(x - radius_ - 1, -1, sum);
      }
      // Checked before the write, so pixel x stays untouched on overflow. The sums cannot be
      // negative, so the upper bound is enough.
      if (sum[0] > kInt32Max || sum[1] > kInt32Max || sum[2] > kInt32Max) return x;
      const int64_t count = int64_t{WindowColumns(x, width_, radius_)} * rows;
      // Only three channels are written, which keeps the destination's fourth byte. A corner at
      // radius 1 has 2 * 2 = 4 pixels, so a sum of 10 gives 2.
      for (int c = 0; c < 3; ++c) out[4 * size_t(x) + c] = static_cast<uint8_t>(sum[c] / count);
    }
    return limit;
  }

 private:
  void Add(int32_t column, int64_t sign, int64_t sum[3]) const {
    for (int c = 0; c < 3; ++c) sum[c] += sign * columns_[4 * size_t(column) + c];
  }

  int32_t width_;
  int32_t radius_;
  std::vector<int64_t> columns_;  // B G R X sums of each column's window rows
};

}  // namespace
}  // namespace blur_detail

namespace {

// The stride is negative when rows run upwards, hence its absolute value; a width of 5 needs at
// least 20 bytes.
bool HoldsRowsOf32Bits(const PixelView& view) {
  return !view.empty() && view.format == pixels::PixelFormat::kBgrx32 &&
         std::abs(int64_t{view.stride}) >= 4 * int64_t{view.width};
}

BlurResult ScalarBlur(const PixelView& src, const PixelView& dst, int32_t radius) {
  blur_detail::ScalarEngine engine(src.width, radius);
  return blur_detail::WalkRows(src, dst, radius, engine);
}

BlurResult VectorBlur(const PixelView& src, const PixelView& dst, int32_t radius) {
  using namespace blur_detail;
  // BoxBlurVector does not check its 32-bit sums, so SumsFit has to hold before it is called.
  if (BlurVectorLanes() > 0 && SumsFit(src.width, src.height, radius)) {
    return BoxBlurVector(src, dst, radius);
  }
  return ScalarBlur(src, dst, radius);
}

}  // namespace

BlurKernels ScalarBlurKernels() { return {ScalarBlur}; }
BlurKernels VectorBlurKernels() { return {VectorBlur}; }
const BlurKernels& SelectedBlurKernels() {
  return SelectKernels(ScalarBlurKernels, VectorBlurKernels);
}

// Both kernels rely on these checks and do not repeat them. Overlap is not detected: WalkRows
// reads a leaving row again after earlier destination rows are written, so shared memory would
// corrupt the column sums.
BlurResult BoxBlur(const PixelView& src, const PixelView& dst, int32_t radius,
                   const BlurKernels& kernels) {
  if (!HoldsRowsOf32Bits(src) || !HoldsRowsOf32Bits(dst) || src.width != dst.width ||
      src.height != dst.height || radius < 0) {
    return BlurResult::kRefused;
  }
  return kernels.blur(src, dst, radius);
}

BlurResult BoxBlur(const PixelView& src, const PixelView& dst, int32_t radius) {
  return BoxBlur(src, dst, radius, SelectedBlurKernels());
}

}  // namespace pictora::raster
