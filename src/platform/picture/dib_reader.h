// The device-independent bitmap inside a BMP file or an ICO/CUR entry: header, optional
// masks, colour table and pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/picture/image.h"
#include "platform/pixels.h"

namespace pictora::picture {

// `dib` starts at the bitmap's header. For a BMP file `pixel_offset` is where the pixels
// start within `dib`; for an icon entry (icon = true) the pixels follow the colour table,
// the header's height counts the colour rows and the AND-mask rows together, and pixels
// the mask makes transparent come out white.
// With `alpha`, nothing is composited: it receives one alpha byte a pixel, top row first
// (the alpha channel, or for an icon without one its AND mask as 0 and 255), or stays
// empty for an opaque bitmap.
std::optional<Image> DecodeDib(ByteView dib, std::optional<size_t> pixel_offset, bool icon,
                               const DecodeLimits& limits, std::vector<uint8_t>* alpha = nullptr);

// An uncompressed 24-bit DIB of a BMP file (pixels at `pixel_offset`) copied straight into
// `out`, a 24-bit view of its size whose rows are padded as far as their stride: exactly
// the pixels DecodeDib gives, padding zero, and no picture in between. False, with nothing
// written, for a DIB of any other kind or one DecodeDib refuses.
bool CopyPlainDib24(ByteView dib, size_t pixel_offset, const DecodeLimits& limits,
                    const pixels::PixelView& out);
// The rows of such a DIB where they lie in `dib`, in the file's row order, as a 24-bit view
// of the picture's size whose stride is the file's padded row (only ever read); nothing for
// a DIB of any other kind or one DecodeDib refuses.
std::optional<pixels::ConstPixelView> PlainDib24Rows(ByteView dib, size_t pixel_offset,
                                                     const DecodeLimits& limits);

}  // namespace pictora::picture
