// The hash that known-answer data files record for whole output streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace pictora::testing {

// FNV-1a, 64 bits, as 16 lowercase hex digits.
std::string Fnv1a64(const uint8_t* data, size_t size);

// The "name hash" lines of a known-answer data file ('#' starts a comment line).
std::map<std::string, std::string> ReadRecordedHashes(const std::string& path);

}  // namespace pictora::testing
