// The LZW codes of a GIF frame whose codes start wider than giflib reads (a minimum code
// size of 9 to 11 bits: more than any palette needs, but written by some encoders).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pictora::picture {

// Decodes the frame's data sub-blocks, which start at `pos` in `bytes`, into out.size()
// palette indices in stored row order. False when the data ends or breaks off before
// every pixel is decoded, or names an index no palette holds (256 or more).
bool DecodeWideGifCodes(std::span<const uint8_t> bytes, size_t pos, int min_code_size,
                        std::span<uint8_t> out);

}  // namespace pictora::picture
