/*
 * Rounds a percentage to a blend weight: 50 gives 127, not 128.
 */
#include "base/numeric.h"
#include "watermark/watermark.h"

namespace pictora::watermark {

uint8_t OpacityWeight(int32_t percent) {
  return static_cast<uint8_t>(RoundToRange(percent * kOpacityToWeight, 0, 255));
}

}  // namespace pictora::watermark
