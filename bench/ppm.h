// Reads the binary PPM files bench/compare.py writes for its rows (random_ppm),
// so that a kernel benchmark times the very pixels the peer tools are given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pictora::bench {

// The top-down R, G, B rows of the binary PPM at `path` into `rgb`; false unless the file
// is one of exactly width x height pixels with 255 as its largest value.
inline bool ReadPpm(const std::string& path, int32_t width, int32_t height,
                    std::vector<uint8_t>& rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  rgb.resize(size_t{3} * size_t(width) * size_t(height));
  int w = 0, h = 0, max = 0;
  const bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && std::fgetc(f) != EOF &&
                  w == width && h == height && max == 255 &&
                  std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  std::fclose(f);
  return ok;
}

}  // namespace pictora::bench
