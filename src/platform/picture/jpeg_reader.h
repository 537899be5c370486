// JPEG through libjpeg-turbo: baseline and progressive, grey, colour, CMYK and YCCK
// (Adobe's inverted form included), with the EXIF orientation applied. The size comes
// from the header alone; the pixels can be decoded at full size or at 1/2, 1/4, 1/8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/picture/image.h"
#include "platform/picture/orientation.h"

namespace pictora::picture {

struct JpegInfo {
  int32_t width = 0;   // as shown, after the orientation
  int32_t height = 0;
  int orientation = 1;
};

// The header's size and orientation, or nullopt when the header is unreadable, the picture
// is over the limits, or its scan data has no end (a truncated file).
std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

// libjpeg's output size at 1/denominator, as shown: ceil(side / denominator) each way.
void ReducedJpegSize(const JpegInfo& info, uint32_t denominator, int32_t* width, int32_t* height);

// Decodes at 1/denominator (1, 2, 4 or 8) into `out`, which has the reduced size as
// shown. False when decoding fails (rows written so far stay).
bool DecodeJpegInto(std::span<const uint8_t> bytes, const JpegInfo& info, uint32_t denominator,
                    const pixels::PixelView& out);

}  // namespace pictora::picture
