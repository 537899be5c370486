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
// than the largest image size (ispe) the file's boxes declare (or than that size turned, in
// the files Av1SizesOf below calls kTheBoxesTurned), and within the limits.
bool DeclaredSizesFitTheBoxes(std::span<const uint8_t> bytes, const DecodeLimits& limits);

// How the sizes the AV1 sequence headers declare stand to the file's image sizes (ispe).
// libavif scales a coded picture of another size to its ispe box, so only kTheBoxes goes to
// it. libheif 1.15 and older write the size a quarter turn shows into the ispe boxes of an
// AVIF, and read them so: such files (kTheBoxesTurned) go to libheif, which reads them as
// they were written.
enum class Av1Sizes {
  kTheBoxes,        // each exactly the size of an image box (or no AV1 at all)
  kTheBoxesTurned,  // each an image box's size turned, and the primary image has an irot
                    // of 90 or 270 degrees
  kOther,           // any other size, or boxes that cannot be read
};
Av1Sizes Av1SizesOf(std::span<const uint8_t> bytes);

}  // namespace pictora::picture
