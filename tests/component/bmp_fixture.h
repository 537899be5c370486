// A 24-bit bottom-up bitmap file of a colour gradient, written by the tests themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace pictora::component {

inline void WriteBmp(const std::filesystem::path& path, uint32_t width, uint32_t height) {
  auto put32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const uint32_t row = (3 * width + 3) & ~3u;
  std::string file = "BM";
  put32(file, 54 + row * height);
  put32(file, 0);
  put32(file, 54);
  put32(file, 40);
  put32(file, width);
  put32(file, height);
  put32(file, 1 | (24 << 16));  // planes 1, 24 bits per pixel
  for (int i = 0; i < 6; ++i) put32(file, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      file.push_back(static_cast<char>(x * 7));
      file.push_back(static_cast<char>(y * 5));
      file.push_back(static_cast<char>(x + y));
    }
    file.append(row - 3 * width, '\0');
  }
  std::ofstream(path, std::ios::binary) << file;
}

}  // namespace pictora::component
