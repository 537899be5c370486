// The picture sizes a HEIF file declares besides its image sizes (ispe), read before
// libheif decodes anything: Debian's libheif allocates what an HEVC sequence parameter
// set, an AV1 sequence header, a grid or an overlay declares and compares it with the ispe boxes
// only afterwards, so a file of a few hundred bytes could make it allocate gigabytes. This check
// refuses such files first.
#pragma once

#include <cstdint>
#include <span>

#include "platform/picture/image.h"

namespace pictora::picture {

// True when every HEVC sequence parameter set and AV1 sequence header (in the hvcC and
// av1C boxes and in the coded data of the hvc1 and av01 items) and every grid and overlay
// descriptor declares a picture no larger (each side rounded up to 64, a coding block)
// than the largest image size (ispe) the file's boxes declare, and within the limits.
bool DeclaredSizesFitTheBoxes(std::span<const uint8_t> bytes, const DecodeLimits& limits);

// True when every AV1 sequence header declares exactly the size of an image (an ispe box)
// of the file. libavif scales a coded picture of another size to its ispe box; a file whose
// coded pictures are not the size its boxes declare is refused instead.
bool Av1SizesMatchTheBoxes(std::span<const uint8_t> bytes);

}  // namespace pictora::picture
