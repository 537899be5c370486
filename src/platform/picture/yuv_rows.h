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

// One row of `count` pixels: y[i] with u and v at i >> chroma_shift (0 or 1), into B,G,R.
using YuvRowFunction = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t count,
                                int chroma_shift, const YuvWeights& w, uint8_t* bgr);

struct YuvKernels {
  YuvRowFunction row;
};
YuvKernels ScalarYuvKernels();
YuvKernels VectorYuvKernels();
// The kernels the process runs (the scalar ones when PICTORA_SCALAR is set).
const YuvKernels& ChosenYuvKernels();

}  // namespace pictora::picture
