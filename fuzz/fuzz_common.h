// What every fuzz target shares: a pixel cap that keeps memory small, and a pass over
// every output byte so the sanitizers see any byte the reader left unwritten or wrote
// out of place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/picture/image.h"

namespace pictora::fuzz {

inline const picture::DecodeLimits kFuzzLimits{uint64_t{1} << 20};  // a million pixels

inline void TouchBytes(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  volatile uint32_t sink = sum;
  (void)sink;
}

inline void Touch(const std::optional<picture::Image>& image) {
  if (!image) return;
  if (image->pixels.size() != static_cast<size_t>(image->stride) * image->height) std::abort();
  TouchBytes(image->pixels);
}

}  // namespace pictora::fuzz
