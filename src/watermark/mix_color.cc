/*
 * Blends one pixel word into another by an 8-bit weight.
 */
#include "watermark/watermark.h"

namespace pictora::watermark {

uint32_t MixColor(uint32_t d, uint32_t s, uint8_t a) {
  if (a == 0) return d;
  if (a == 255) return s;
  const uint32_t b = 255u - a;
  auto t = [&](int shift) { return b * ((d >> shift) & 0xFFu) + a * ((s >> shift) & 0xFFu); };
  const uint32_t red = t(16) / 255u;
  const uint32_t green = t(8) / 255u;
  // Adding 127 rounds blue to nearest: t = 200 gives 327 / 255 = 1, where red would give 0.
  const uint32_t blue = (t(0) + 127u) / 255u;
  return (red << 16) | (green << 8) | blue;
}

}  // namespace pictora::watermark
