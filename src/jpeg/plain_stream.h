// The encoder's stream for pixels held in memory, for the image pipeline: exactly the
// bytes cJpeg::SaveFile writes for the same pixels, quality and sampling factors, less its
// fixed comment segment (and never with the two zero bytes SaveBinary appends).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixels.h"

namespace pictora::jpeg {

// `bgr` is a 24-bit B,G,R view of 1 to kMaxStreamSide pixels a side; quality 1 to 100;
// factors h1, v1, h2, v2, h3, v3 as SetSamplingFrequencies takes them. Failures are thrown
// as the encoder throws them (number 1 for a picture it cannot sample).
std::vector<uint8_t> EncodeWithoutFixedComment(const pixels::PixelView& bgr, int32_t quality,
                                               const int32_t (&factors)[6]);

}  // namespace pictora::jpeg
