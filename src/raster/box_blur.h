// The box blur kernel: every pixel becomes the truncated mean of the clipped square window
// of the source around it, the reserved fourth byte of each destination pixel kept.
//
// Column sums are carried from row to row and window sums from column to column, so the
// work per pixel does not grow with the radius. The scalar code is the definition; the
// vectorised twin gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixels.h"

namespace pictora::raster {

using pixels::PixelView;

enum class BlurResult {
  kDone,
  // Nothing written: the views are not two 32-bit views of one size whose rows hold their
  // pixels (|stride| at least 4 * width).
  kRefused,
  // The blur stopped where 32-bit arithmetic would overflow: a window sum above
  // 2,147,483,647, a column or row index past the 32-bit range, or a row offset
  // (row * stride) outside it. The rows and pixels before that point are written.
  kOverflow,
};

// The blur's two paths, chosen as every kernel table is (SelectKernels): the scalar
// definition, and the vectorised twin, which runs where every window sum fits 32 bits and
// a vector target serves it, and the scalar path otherwise. Both give the same bytes.
struct BlurKernels {
  BlurResult (*blur)(const PixelView& src, const PixelView& dst, int32_t radius);
};
BlurKernels ScalarBlurKernels();
BlurKernels VectorBlurKernels();
const BlurKernels& SelectedBlurKernels();

// Blurs `src` into `dst`: 32-bit B G R X views of the same size (src only read), radius
// >= 0, no overlap. Rows are written in the views' order, each from column 0 up, which fixes
// how far an overflowing blur gets; row offsets are checked as row * |stride|. The window is
// symmetric, so a view whose rows run in memory order (bottom-up for a bottom-up bitmap)
// gives the same pixels as one from the top.
BlurResult BoxBlur(const PixelView& src, const PixelView& dst, int32_t radius,
                   const BlurKernels& kernels);
// The same on the kernels this process runs.
BlurResult BoxBlur(const PixelView& src, const PixelView& dst, int32_t radius);

// BoxBlur of a 24-bit picture into its own rows: the same bytes as widening it to B G R X,
// blurring and narrowing it again, holding only InPlaceBlurBandRows(radius) rows (and the
// window's rows around them) in 32 bits at a time. kRefused, with nothing written, for a
// view of another format, a negative radius, or sums that do not fit 32 bits (SumsFit);
// any other result than kDone leaves the picture partly blurred.
BlurResult BoxBlurInPlace(const PixelView& picture, int32_t radius);
int32_t InPlaceBlurBandRows(int32_t radius);

// The parts the two paths share.
namespace blur_detail {

// Largest window sum any pixel can have fits a 32-bit signed sum: the vectorised path
// needs no sum checks then.
bool SumsFit(int32_t width, int32_t height, int32_t radius);
// Pixels of row 0 that can be written before `x + radius` leaves the 32-bit range.
int32_t FirstRowLimit(int32_t width, int32_t radius);
// Whether row j >= 1 can start: j + radius, and the offsets (j + radius) * stride and
// (j - radius - 1) * stride of the entering and leaving rows, all fit 32 bits.
bool RowOffsetsFit(int32_t j, int32_t radius, int64_t stride);

// Window columns of each pixel of a row: cx[x] = min(x + r, W - 1) - max(x - r, 0) + 1.
int32_t WindowColumns(int32_t x, int32_t width, int32_t radius);

// The vectorised blur, for pictures whose sums fit (SumsFit).
BlurResult BoxBlurVector(const PixelView& src, const PixelView& dst, int32_t radius);
// Lanes of the vectorised kernels; 0 when no vector target serves them.
size_t BlurVectorLanes();

}  // namespace blur_detail
}  // namespace pictora::raster
