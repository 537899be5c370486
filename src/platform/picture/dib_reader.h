// The device-independent bitmap inside a BMP file or an ICO/CUR entry: header, optional
// masks, colour table and pixels.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/picture/image.h"

namespace pictora::picture {

// `dib` starts at the bitmap's header. For a BMP file `pixel_offset` is where the pixels
// start within `dib`; for an icon entry (icon = true) the pixels follow the colour table,
// the header's height counts the colour rows and the AND-mask rows together, and pixels
// the mask makes transparent come out white.
std::optional<Image> DecodeDib(ByteView dib, std::optional<size_t> pixel_offset, bool icon,
                               const DecodeLimits& limits);

}  // namespace pictora::picture
