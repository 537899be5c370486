// A mark (a logo, a badge) drawn over a picture: scaled with Lanczos3 to a width in pixels
// or a fraction of the base's width, a key colour made transparent, weighted by a mask's
// grey levels and by the opacity, then composited over the base with its alpha.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "pipeline/ops.h"
#include "pipeline/pixel_ops.h"

namespace pictora::pipeline {
namespace {

// The mark as R,G,B,A at its final size, key colour and mask applied.
Pixels PreparedMark(const Image& base, const Image& mark, const OverlayOptions& o) {
  Pixels m = WithAlphaChannel(mark.pixels());
  if (o.key_colour) {
    const Colour& k = *o.key_colour;
    for (size_t i = 0; i < m.data.size(); i += 4) {
      if (m.data[i] == k.r && m.data[i + 1] == k.g && m.data[i + 2] == k.b) m.data[i + 3] = 0;
    }
  }
  if (o.width) {
    const double wanted = o.width->fraction ? o.width->value * base.width() : o.width->value;
    if (o.width->fraction && !(o.width->value > 0 && o.width->value <= 1))
      throw Error(ErrorKind::kValue, "a width given as a fraction lies in (0, 1]");
    const int64_t w = std::max<int64_t>(1, std::llround(wanted));
    if (!(wanted >= 0.5) || w > 65535)
      throw Error(ErrorKind::kValue, "the mark's width must be 1 pixel or more");
    const int64_t h = std::max<int64_t>(
        1, std::llround(static_cast<double>(m.height) * static_cast<double>(w) / m.width));
    if (w != m.width || h != m.height) m = ResizePixels(m, w, h, Filter::kLanczos3);
  }
  if (o.mask) {
    Pixels mask = o.mask->pixels();
    if (mask.width != m.width || mask.height != m.height)
      mask = ResizePixels(mask, m.width, m.height, Filter::kLanczos3);
    const size_t n = static_cast<size_t>(m.width) * m.height;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* g = mask.data.data() + i * mask.channels;
      const uint32_t grey = (299u * g[0] + 587u * g[1] + 114u * g[2] + 500u) / 1000u;
      m.data[i * 4 + 3] = static_cast<uint8_t>((m.data[i * 4 + 3] * grey + 127) / 255);
    }
  }
  return m;
}

}  // namespace

Image Overlay(const Image& base, const Image& mark, const OverlayOptions& o) {
  if (o.opacity < 0 || o.opacity > 100)
    throw Error(ErrorKind::kValue, "opacity is a percentage, 0 to 100");
  if (o.margin < 0) throw Error(ErrorKind::kValue, "the margin must be 0 or more");
  if (o.x.has_value() != o.y.has_value())
    throw Error(ErrorKind::kValue, "give both x and y, or neither");
  const Pixels m = PreparedMark(base, mark, o);
  Pixels out = base.pixels();
  int64_t x, y;
  if (o.x) {
    x = *o.x, y = *o.y;
  } else {
    std::tie(x, y) = AnchoredAt(o.anchor, o.margin, out.width, out.height, m.width, m.height);
  }
  const auto opacity = static_cast<uint32_t>(o.opacity);
  for (int32_t row = 0; row < m.height; ++row) {
    const int64_t py = y + row;
    if (py < 0 || py >= out.height) continue;
    const uint8_t* src = m.Row(row);
    uint8_t* line = out.Row(static_cast<int32_t>(py));
    for (int32_t col = 0; col < m.width; ++col, src += 4) {
      const int64_t px = x + col;
      if (px < 0 || px >= out.width) continue;
      BlendPixel(line + px * out.channels, out.channels, Colour{src[0], src[1], src[2]},
                 (src[3] * 255u * opacity + 50) / 100);
    }
  }
  return Image::FromPixels(std::move(out));
}

}  // namespace pictora::pipeline
