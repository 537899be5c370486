// Writing a 24-bit bitmap as a BMP file, whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictora::picture {

// A BMP file of a 24-bit bottom-up bitmap whose rows are `stride` bytes apart (3 * width
// padded to 4, as in the bitmap's own memory).
std::vector<uint8_t> EncodeBmp24(const uint8_t* bottom_up_rows, int32_t width, int32_t height,
                                 uint32_t stride);

// Writes `bytes` to a new file in the target's folder and moves it over `path` only when
// it is complete, so a failure never leaves a partial file. Throws the file Failure (76
// when the folder is missing, 52 for an empty or malformed name).
void WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace pictora::picture
