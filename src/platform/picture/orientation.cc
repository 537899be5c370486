#include "platform/picture/orientation.h"

namespace pictora::picture {

void ApplyOrientation(const pixels::PixelView& stored, int orientation,
                      const pixels::PixelView& out) {
  const int32_t w = stored.width, h = stored.height;
  const ptrdiff_t stride = stored.stride;
  const uint8_t* src = stored.top;
  auto at = [&](int32_t x, int32_t y) {
    return static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 3;
  };
  for (int32_t y = 0; y < out.height; ++y) {
    // Where output pixel (0, y) comes from, and how far the source moves per output pixel.
    ptrdiff_t from;  // offsets, not pointers: the last step may point before the buffer
    ptrdiff_t dx;
    switch (orientation) {
      case 2:
        from = at(w - 1, y), dx = -3;
        break;  // mirrored left to right
      case 3:
        from = at(w - 1, h - 1 - y), dx = -3;
        break;  // turned 180 degrees
      case 4:
        from = at(0, h - 1 - y), dx = 3;
        break;  // mirrored top to bottom
      case 5:
        from = at(y, 0), dx = stride;
        break;  // transposed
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
        from = at(0, y), dx = 3;
        break;
    }
    uint8_t* to = out.Row(y);
    for (int32_t x = 0; x < out.width; ++x, from += dx, to += 3) {
      to[0] = src[from], to[1] = src[from + 1], to[2] = src[from + 2];
    }
  }
}

}  // namespace pictora::picture
