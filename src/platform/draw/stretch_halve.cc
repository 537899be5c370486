/*
 * Recognises axis tables that amount to an exact 2:1 reduction, and averages 2 x 2 pixel blocks in
 * plain integer code that the vectorised row kernel also falls back on.
 */
#include "platform/draw/stretch.h"

namespace pictora::gdi::draw {

bool IsHalving(const AxisWeights& axis, int32_t t0, int32_t t1) {
  if (axis.total != 2 || t0 >= t1) return false;
  const int32_t first = axis.first_of(t0);
  for (int32_t t = t0; t < t1; ++t) {
    if (axis.count(t) != 2 || axis.first_of(t) != first + 2 * (t - t0)) return false;
    const uint32_t* w = axis.weights_of(t);
    if (w[0] != 1 || w[1] != 1) return false;
  }
  return true;
}

void HalveRowScalar(const uint8_t* a, const uint8_t* b, size_t targets, size_t channels,
                    uint8_t* out) {
  for (size_t t = 0; t < targets; ++t, a += 2 * channels, b += 2 * channels, out += channels) {
    for (size_t c = 0; c < channels; ++c) {
      const uint32_t sum = uint32_t{a[c]} + a[c + channels] + b[c] + b[c + channels];
      // Adding 2 first rounds halves up: 1, 2, 2, 1 sum to 6 and give 2, not 1.
      out[c] = static_cast<uint8_t>((sum + 2) >> 2);
    }
  }
}

}  // namespace pictora::gdi::draw
