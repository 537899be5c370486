#include "base/numeric.h"
#include "platform/picture.h"

namespace pictora::picture {

// 2540 HIMETRIC units per inch, 96 pixels per inch, 1440 twips per inch.
int32_t PixelsToHiMetric(int32_t pixels) { return RoundToInt32(pixels * 2540.0 / 96.0); }

int32_t HiMetricToPixels(int32_t himetric) {
  const int32_t twips_times_2540 = CheckedMul(himetric, 1440);
  return RoundToInt32(twips_times_2540 / 2540.0 / 15.0);
}

}  // namespace pictora::picture
