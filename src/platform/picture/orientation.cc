/*
 * Rewrites a picture's pixels in the order its orientation value calls for. Turned and TurnAlpha
 * leave a picture as it is for values outside 2 to 8. Otherwise they make a second buffer, with
 * the sides exchanged where needed, and ApplyOrientation fills it through Orient, which walks the
 * output row by row. Source and output must be separate buffers, since stored pixels are still
 * read after output rows have been written.
 */
#include "platform/picture/orientation.h"

#include <cstring>

#include "platform/picture.h"

namespace pictora::picture {
namespace {

template <size_t kBytes>
void Orient(const pixels::ConstPixelView& stored, int orientation, const pixels::PixelView& out) {
  const int32_t w = stored.width, h = stored.height;
  const ptrdiff_t stride = stored.stride;
  const ptrdiff_t step = static_cast<ptrdiff_t>(kBytes);
  const uint8_t* src = stored.top;
  auto at = [&](int32_t x, int32_t y) {
    return static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * step;
  };
  for (int32_t y = 0; y < out.height; ++y) {
    // Where output pixel (0, y) comes from, and how far the source moves per output pixel.
    ptrdiff_t from;  // offsets, not pointers: the last step may point before the buffer
    ptrdiff_t dx;
    switch (orientation) {
      case 2:
        from = at(w - 1, y), dx = -step;
        break;  // mirrored left to right
      case 3:
        from = at(w - 1, h - 1 - y), dx = -step;
        break;  // turned 180 degrees
      case 4:
        from = at(0, h - 1 - y), dx = step;
        break;  // mirrored top to bottom
      case 5:
        from = at(y, 0), dx = stride;
        break;  // transposed
      // With 4 by 3 stored pixels the output is 3 by 4, and its row 0 reads stored (0, 2), (0, 1),
      // (0, 0): up the left column, one stride back per pixel.
      case 6:
        from = at(y, h - 1), dx = -stride;
        break;  // needs 90 degrees clockwise
      case 7:
        from = at(w - 1 - y, h - 1), dx = -stride;
        break;  // transversed
      case 8:
        from = at(w - 1 - y, 0), dx = stride;
        break;  // needs 90 counter-clockwise
      default:
        from = at(0, y), dx = step;
        break;
    }
    uint8_t* to = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x, from += dx, to += kBytes)
      std::memcpy(to, src + from, kBytes);
  }
}

}  // namespace

void ApplyOrientation(const pixels::ConstPixelView& stored, int orientation,
                      const pixels::PixelView& out) {
  // The stored format alone picks the pixel size, so `out` must have the same one.
  if (stored.format == pixels::PixelFormat::kBgrx32)
    Orient<4>(stored, orientation, out);
  else
    Orient<3>(stored, orientation, out);
}

Image Turned(Image stored, int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  const bool swap = SwapsSides(orientation);
  DecodeLimits any{UINT64_MAX};
  // A picture with its size only has no pixels to turn, so the new one must not allocate any
  // either.
  any.size_only = stored.SizeOnly();
  // The sides are the stored ones, already allowed.
  Image shown =
      *NewImage(swap ? stored.height : stored.width, swap ? stored.width : stored.height, any);
  if (!stored.SizeOnly()) ApplyOrientation(stored.View(), orientation, shown.View());
  return shown;
}

void TurnAlpha(AlphaPicture& picture, int orientation) {
  if (orientation < 2 || orientation > 8) return;
  auto view = [](AlphaPicture& p) {
    return pixels::PixelView::Of(p.bgra.data(), p.width, p.height,
                                 static_cast<ptrdiff_t>(p.width) * 4, pixels::PixelFormat::kBgrx32);
  };
  AlphaPicture shown;
  shown.width = SwapsSides(orientation) ? picture.height : picture.width;
  shown.height = SwapsSides(orientation) ? picture.width : picture.height;
  // Exchanging the sides keeps the pixel count, so the byte count carries over unchanged.
  shown.bgra.resize(picture.bgra.size());
  ApplyOrientation(view(picture), orientation, view(shown));
  picture = std::move(shown);
}

}  // namespace pictora::picture
