/*
 * Converts planar 8-bit YUV to B,G,R bytes in single precision. WeightsOf turns a matrix code and
 * range into constants. YuvRowsToBgr walks the rows, has the chroma kernel fill three float arrays
 * with per-pixel terms, and passes them to the luma kernel, which adds the brightness and writes
 * the bytes. The scalar pair also finishes the samples left over by the vector kernels, so both
 * must keep the same arithmetic.
 */
#include "platform/picture/yuv_rows.h"

#include <vector>

#include "base/simd_policy.h"

namespace pictora::picture {
namespace {

// Clamping first keeps the cast within a byte: 1.0 becomes 255.5, cut to 255, and 0.5 becomes
// exactly 128.
uint8_t Quantised(float v) {
  const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return static_cast<uint8_t>(0.5f + c * 255.0f);
}

void ChromaScalar(const uint8_t* u, const uint8_t* v, size_t count, int shift, const YuvWeights& w,
                  float* r, float* g, float* b) {
  const size_t copies = size_t{1} << shift;
  for (size_t i = 0; i < count; ++i) {
    const float cb = (static_cast<float>(u[i]) - w.bias_uv) / w.range_uv;
    const float cr = (static_cast<float>(v[i]) - w.bias_uv) / w.range_uv;
    // The green term keeps its sign here and LumaScalar subtracts it. Regrouping these operations
    // could change the rounding and so the output bytes.
    const float terms[3] = {w.r_cr * cr, (2.0f * (w.g_cr * cr + w.g_cb * cb)) / w.kg, w.b_cb * cb};
    for (size_t k = 0; k < copies; ++k) {
      r[i * copies + k] = terms[0];
      g[i * copies + k] = terms[1];
      b[i * copies + k] = terms[2];
    }
  }
}

void LumaScalar(const uint8_t* y, size_t count, const YuvWeights& w, const float* r, const float* g,
                const float* b, uint8_t* bgr) {
  for (size_t i = 0; i < count; ++i, bgr += 3) {
    const float luma = (static_cast<float>(y[i]) - w.bias_y) / w.range_y;
    bgr[0] = Quantised(luma + b[i]);
    bgr[1] = Quantised(luma - g[i]);
    bgr[2] = Quantised(luma + r[i]);
  }
}

}  // namespace

std::optional<YuvWeights> WeightsOf(int matrix, bool full_range) {
  float kr = 0, kb = 0;
  switch (matrix) {
    case 1:  // BT.709
      kr = 0.2126f, kb = 0.0722f;
      break;
    case 4:  // FCC
      kr = 0.30f, kb = 0.11f;
      break;
    case 2:  // unspecified: BT.601's
    case 5:  // BT.470 System B, G
    case 6:  // BT.601
      kr = 0.299f, kb = 0.114f;
      break;
    case 7:  // SMPTE 240
      kr = 0.212f, kb = 0.087f;
      break;
    case 9:  // BT.2020 non-constant luminance
      kr = 0.2627f, kb = 0.0593f;
      break;
    default:
      return std::nullopt;
  }
  YuvWeights w;
  // Limited range maps luma 16..235 to 0..1: 235 gives (235 - 16) / 219 = 1.
  w.bias_y = full_range ? 0.0f : 16.0f;
  w.range_y = full_range ? 255.0f : 219.0f;
  w.bias_uv = 128.0f;
  w.range_uv = full_range ? 255.0f : 224.0f;
  w.r_cr = 2 * (1 - kr);
  w.b_cb = 2 * (1 - kb);
  w.g_cr = kr * (1 - kr);
  w.g_cb = kb * (1 - kb);
  w.kg = 1.0f - kr - kb;
  return w;
}

void YuvRowsToBgr(const YuvKernels& kernels, const YuvPlanes& p, const YuvWeights& w, size_t x,
                  size_t width, size_t first, size_t count, uint8_t* to, ptrdiff_t stride) {
  // Rounds up for an odd width: 5 pixels at shift 1 need 3 samples, which write 6 terms, hence
  // `room` rather than `width` below.
  const size_t samples = (width + static_cast<size_t>(p.shift_x)) >> p.shift_x;
  // The terms of a chroma row, one for each pixel, R, G and B in turn.
  const size_t room = samples << p.shift_x;
  std::vector<float> terms(3 * room);
  float* const r = terms.data();
  float* const g = r + room;
  float* const b = g + room;
  // No row index reaches this value, so the first row computes its terms.
  size_t done = SIZE_MAX;  // the chroma row whose terms are there
  for (size_t j = first; j < first + count; ++j, to += stride) {
    // With shift_y 1, rows 3, 4 and 5 use chroma rows 1, 2 and 2, so the last reuses its terms.
    const size_t c = j >> p.shift_y, at = x >> p.shift_x;
    if (c != done) {
      kernels.chroma(p.u + c * p.u_stride + at, p.v + c * p.v_stride + at, samples, p.shift_x, w, r,
                     g, b);
      done = c;
    }
    kernels.luma(p.y + j * p.y_stride + x, width, w, r, g, b, to);
  }
}

YuvKernels ScalarYuvKernels() { return {ChromaScalar, LumaScalar}; }

const YuvKernels& ChosenYuvKernels() { return SelectKernels(ScalarYuvKernels, VectorYuvKernels); }

}  // namespace pictora::picture
