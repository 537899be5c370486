// The hash that known-answer data files record for whole output streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pictora::testing {

// FNV-1a, 64 bits, as 16 lowercase hex digits.
std::string Fnv1a64(const uint8_t* data, size_t size);

}  // namespace pictora::testing
