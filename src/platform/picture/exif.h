// The EXIF orientation of a picture: a JPEG's APP1 segment, a PNG's eXIf chunk, a WebP's
// EXIF chunk.
#pragma once

#include <cstdint>
#include <span>

namespace pictora::picture {

// The orientation tag (0x0112) of the first image directory of EXIF data: `tiff` is the
// APP1 payload after its "Exif\0\0" signature. 1 to 8; 1 when the tag is absent, out of
// range or anything about the data does not hold together.
int ExifOrientation(std::span<const uint8_t> tiff);

// The same for the EXIF data of a PNG eXIf or WebP EXIF chunk: the TIFF data itself, or
// after an "Exif\0\0" signature, as some writers put it there too.
int ExifChunkOrientation(std::span<const uint8_t> chunk);

}  // namespace pictora::picture
