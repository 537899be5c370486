// A 24-bit bitmap as the bytes of a BMP file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/pixels.h"

namespace pictora::picture {

// A bottom-up BMP file of a 24-bit view in either row order, each row written with its
// padding as the view's memory holds it (3 * width padded to 4, as in a bitmap's memory).
std::vector<uint8_t> EncodeBmp24(const pixels::ConstPixelView& rows);

// A picture's 24-bit bitmap written as a BMP file; throws the file Failure when it cannot
// be, and 91 when the bitmap has no pixels.
void SaveBitmapFile(gdi::HBITMAP bitmap, const std::string& path);

}  // namespace pictora::picture
