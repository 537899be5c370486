// HEIC and AVIF through libheif: the primary image, with its rotation, mirroring and
// cropping applied, alpha composited over white, converted to sRGB when its colour
// description asks. The size comes from the file's boxes alone, before any decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/picture/image.h"

namespace pictora::picture {

struct HeifInfo {
  int32_t width = 0;  // as shown, after the rotation and cropping
  int32_t height = 0;
};

// The primary image's size, or nullopt when the file cannot be read or is over the limits.
std::optional<HeifInfo> ReadHeifInfo(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace pictora::picture
