// PNG out through libpng: 8-bit RGB or RGBA, no profile (the samples are sRGB), with an
// eXIf chunk when `exif` is not empty.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/image.h"

namespace pictora::pipeline {

std::vector<uint8_t> EncodePng(const Pixels& pixels, const std::vector<uint8_t>& exif);

}  // namespace pictora::pipeline
