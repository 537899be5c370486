#include "platform/picture/yuv_rows.h"

#include "base/simd_policy.h"

namespace pictora::picture {
namespace {

uint8_t Quantised(float v) {
  const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return static_cast<uint8_t>(0.5f + c * 255.0f);
}

void YuvRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t count,
                  int chroma_shift, const YuvWeights& w, uint8_t* bgr) {
  for (size_t i = 0; i < count; ++i, bgr += 3) {
    const size_t c = i >> chroma_shift;
    const float luma = (static_cast<float>(y[i]) - w.bias_y) / w.range_y;
    const float cb = (static_cast<float>(u[c]) - w.bias_uv) / w.range_uv;
    const float cr = (static_cast<float>(v[c]) - w.bias_uv) / w.range_uv;
    const float r = luma + w.r_cr * cr;
    const float b = luma + w.b_cb * cb;
    const float g = luma - (2.0f * (w.g_cr * cr + w.g_cb * cb)) / w.kg;
    bgr[0] = Quantised(b), bgr[1] = Quantised(g), bgr[2] = Quantised(r);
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

YuvKernels ScalarYuvKernels() { return {YuvRowScalar}; }

const YuvKernels& ChosenYuvKernels() { return SelectKernels(ScalarYuvKernels, VectorYuvKernels); }

}  // namespace pictora::picture
