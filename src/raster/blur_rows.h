// The row walk both blur paths share: column sums start over the first rows of the window,
// then each row lets its entering row in and its leaving row out before it is written.
// An engine holds the sums: Move(enter, leave) updates the column sums (either row may be
// null), WriteRow(cy, limit, out) writes pixels [0, limit) of a row whose window has cy
// rows and returns how many it wrote (fewer when a sum would overflow).
#pragma once

#include <algorithm>
#include <cstdlib>

#include "raster/box_blur.h"

namespace pictora::raster::blur_detail {

template <class Engine>
BlurResult WalkRows(const PixelView& src, const PixelView& dst, int32_t radius, Engine& engine) {
  const int32_t height = src.height;
  const int32_t rows_below = std::min(radius, height - 1);
  for (int32_t j = 0; j <= rows_below; ++j) engine.Move(src.Row(j), nullptr);
  const int32_t first = FirstRowLimit(src.width, radius);
  if (engine.WriteRow(rows_below + 1, first, dst.Row(0)) < first || first < src.width) {
    return BlurResult::kOverflow;
  }
  for (int32_t j = 1; j < height; ++j) {
    if (!RowOffsetsFit(j, radius, std::abs(int64_t{src.stride}))) return BlurResult::kOverflow;
    const int64_t entering = int64_t{j} + radius;
    const int64_t leaving = int64_t{j} - radius - 1;
    engine.Move(entering < height ? src.Row(static_cast<int32_t>(entering)) : nullptr,
                leaving >= 0 ? src.Row(static_cast<int32_t>(leaving)) : nullptr);
    const int64_t rows =
        std::min<int64_t>(entering, height - 1) - std::max<int64_t>(leaving + 1, 0) + 1;
    if (engine.WriteRow(static_cast<int32_t>(rows), src.width, dst.Row(j)) < src.width) {
      return BlurResult::kOverflow;
    }
  }
  return BlurResult::kDone;
}

}  // namespace pictora::raster::blur_detail
