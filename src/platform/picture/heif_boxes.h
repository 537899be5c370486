// The picture sizes a HEIF file declares besides its image sizes (ispe), read before
// libheif decodes anything: Debian's libheif allocates what an HEVC sequence parameter
// set, a grid or an overlay declares and compares it with the ispe boxes only afterwards,
// so a file of a few hundred bytes could make it allocate gigabytes. This check refuses
// such files first.
#pragma once

#include <cstdint>
#include <span>

#include "platform/picture/image.h"

namespace pictora::picture {

// True when every sequence parameter set in the file's hvcC boxes declares a picture that
// is allowed by the limits and no larger (each side rounded up to 64) than the largest
// image size (ispe) the file's boxes declare. Files without hvcC boxes (AVIF) pass.
bool DeclaredSizesFitTheBoxes(std::span<const uint8_t> bytes, const DecodeLimits& limits);

}  // namespace pictora::picture
