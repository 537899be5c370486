/*
 * Maps a block's non-zero AC coefficients to bits.
 */
#include "jpeg/block_order.h"

namespace pictora::jpeg {

uint64_t AcNonZeroMask(const int16_t* block) {
  uint64_t mask = 0;
  // Widened before shifting, as z reaches 63; bit 0 (DC) stays clear.
  for (int32_t z = 1; z < 64; ++z) mask |= static_cast<uint64_t>(block[z] != 0) << z;
  return mask;
}

}  // namespace pictora::jpeg
