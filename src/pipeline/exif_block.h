// A picture file's EXIF block, for saves that keep metadata (strip=false).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pictora::pipeline {

// The EXIF block (a TIFF header and its directories) of a JPEG (APP1 "Exif"), PNG (eXIf)
// or WebP (EXIF chunk) file, with an orientation tag set to 1: the pixels are kept turned
// as shown, so no viewer must turn them again. Empty when the file has none, or one of
// more than 65,527 bytes (what a JPEG segment can carry).
std::vector<uint8_t> ExifWithOrientationReset(std::span<const uint8_t> file);

}  // namespace pictora::pipeline
