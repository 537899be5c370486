// A 24-bit bitmap as the bytes of a BMP file.
#pragma once

#include <cstdint>
#include <vector>

namespace pictora::picture {

// A BMP file of a 24-bit bottom-up bitmap whose rows are `stride` bytes apart (3 * width
// padded to 4, as in the bitmap's own memory).
std::vector<uint8_t> EncodeBmp24(const uint8_t* bottom_up_rows, int32_t width, int32_t height,
                                 uint32_t stride);

}  // namespace pictora::picture
