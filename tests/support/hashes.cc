/*
 * Hashes byte buffers and loads recorded name-to-hash lists, so a test can compare the two as
 * plain text.
 */
#include "support/hashes.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace pictora::testing {

std::string Fnv1a64(const uint8_t* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::map<std::string, std::string> ReadRecordedHashes(const std::string& path) {
  std::map<std::string, std::string> hashes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    fields >> name >> hash;
    // A name that appears twice keeps its last hash, and a path that cannot be opened gives an
    // empty map.
    hashes[name] = hash;
  }
  return hashes;
}

}  // namespace pictora::testing
