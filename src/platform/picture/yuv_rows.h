// Rows of 8-bit YUV to 8-bit B,G,R by a matrix's luma weights, as libavif's own conversion
// computes them (single precision, each step rounded as it is written, nearest chroma), so
// that a picture comes out byte for byte as libavif would give it, only faster: a scalar
// function, the definition, and a vectorised twin with the same bits (PICTORA_SCALAR
// chooses the scalar one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pictora::picture {

// The conversion's constants for one picture.
struct YuvWeights {
  float bias_y, range_y, bias_uv, range_uv;
  float r_cr;        // 2 (1 - kr)
  float b_cb;        // 2 (1 - kb)
  float g_cr, g_cb;  // kr (1 - kr), kb (1 - kb)
  float kg;          // 1 - kr - kb
};

// The weights of an H.273 matrix code libavif converts by its kr and kb (BT.709, FCC,
// BT.470 B/G, BT.601, SMPTE 240, BT.2020 non-constant, and unspecified as BT.601), full or
// limited range; nothing for the others, which libavif converts its own way.
std::optional<YuvWeights> WeightsOf(int matrix, bool full_range);

// The conversion in two steps, so that a chroma sample's share is worked out once for the
// pixels that take it (two or four of them when chroma is subsampled):
//   chroma: for `count` chroma samples, the terms each adds to R and B and takes from G,
//   each written 1 << shift times in a row (one for each pixel across that takes it);
//   luma: for `count` pixels, each with its own terms, its B,G,R bytes.
using ChromaFunction = void (*)(const uint8_t* u, const uint8_t* v, size_t count, int shift,
                                const YuvWeights& w, float* r, float* g, float* b);
using LumaFunction = void (*)(const uint8_t* y, size_t count, const YuvWeights& w, const float* r,
                              const float* g, const float* b, uint8_t* bgr);

struct YuvKernels {
  ChromaFunction chroma;
  LumaFunction luma;
};
// One picture's planes: rows of 8-bit samples `*_stride` bytes apart, chroma subsampled
// across by 2 ^ shift_x and down by 2 ^ shift_y (each 0 or 1).
struct YuvPlanes {
  const uint8_t *y, *u, *v;
  size_t y_stride, u_stride, v_stride;
  int shift_x, shift_y;
};

// Rows `first` to `first + count` of the picture, `width` pixels from column `x` (even
// where chroma is subsampled across), into B,G,R rows `stride` bytes apart from `to`. Each
// chroma row's terms are worked out once for the rows that share it. Memory running out
// throws std::bad_alloc.
void YuvRowsToBgr(const YuvKernels& kernels, const YuvPlanes& planes, const YuvWeights& w, size_t x,
                  size_t width, size_t first, size_t count, uint8_t* to, ptrdiff_t stride);

YuvKernels ScalarYuvKernels();
YuvKernels VectorYuvKernels();
// The kernels the process runs (the scalar ones when PICTORA_SCALAR is set).
const YuvKernels& ChosenYuvKernels();

}  // namespace pictora::picture
