// The EXIF orientation of a JPEG, read from its APP1 segment.
#pragma once

#include <cstdint>
#include <span>

namespace pictora::picture {

// The orientation tag (0x0112) of the first image directory of EXIF data: `tiff` is the
// APP1 payload after its "Exif\0\0" signature. 1 to 8; 1 when the tag is absent, out of
// range or anything about the data does not hold together.
int ExifOrientation(std::span<const uint8_t> tiff);

}  // namespace pictora::picture
