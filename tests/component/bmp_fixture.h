// A 24-bit bottom-up bitmap file of a colour gradient, written by the tests themselves.
#pragma once

#include <cstdint>
#include <filesystem>

#include "support/picture_files.h"

namespace pictora::component {

inline void WriteBmp(const std::filesystem::path& path, int width, int height) {
  testing::WriteFile(path, testing::WriteBmp24(width, height, [](int x, int y) {
                       return testing::Bgr{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5),
                                           static_cast<uint8_t>(x + y)};
                     }));
}

}  // namespace pictora::component
