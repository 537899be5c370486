/*
 * Per-pixel arithmetic and placement shared by the operations. Resizing premultiplies R,G,B,A
 * samples before filtering and reverses it afterwards; overlaying adds an alpha channel to the
 * mark, places it by anchor and blends it pixel by pixel. The functions keep no state, and most
 * work in integers with rounding.
 */
#include "pipeline/pixel_ops.h"

#include <algorithm>

#include "base/limits.h"
#include "base/numeric.h"

namespace pictora::pipeline {

void CheckNewSize(int64_t width, int64_t height, int32_t channels) {
  // One copy of the limits serves both tests. A side below 1 is not caught here, so callers check
  // that first.
  const ResourceLimits limits = CurrentLimits();
  if (width > 65535 || height > 65535 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.max_pixels ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * channels >
          limits.max_bitmap_bytes) {
    throw Error(ErrorKind::kLimit, "a picture of " + std::to_string(width) + " x " +
                                       std::to_string(height) +
                                       " pixels is over the resource limits");
  }
}

// Needs four channels. Colour 200 at alpha 128 becomes 100, and Unpremultiply brings back 199: the
// rounding loses a little.
Pixels Premultiplied(const Pixels& in) {
  Pixels out = in;
  for (size_t i = 0; i < out.data.size(); i += 4) {
    const uint32_t a = out.data[i + 3];
    for (int c = 0; c < 3; ++c) out.data[i + c] = RoundedDivideBy255(out.data[i + c] * a);
  }
  return out;
}

void Unpremultiply(Pixels& p) {
  for (size_t i = 0; i < p.data.size(); i += 4) {
    const uint32_t a = p.data[i + 3];
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = a == 0 ? 0 : (p.data[i + c] * 255u + a / 2) / a;
      // Filters with negative lobes can leave a colour above its alpha: 130 at alpha 128 works out
      // at 259 and is clipped.
      p.data[i + c] = static_cast<uint8_t>(std::min<uint32_t>(v, 255));
    }
  }
}

Pixels WithAlphaChannel(const Pixels& in) {
  if (in.channels == 4) return in;
  // Can throw kLimit although the input fitted, as four channels take a third more bytes.
  Pixels out = NewPixels(in.width, in.height, 4);
  const size_t n = static_cast<size_t>(in.width) * in.height;
  for (size_t i = 0; i < n; ++i) {
    std::copy_n(in.data.data() + i * 3, 3, out.data.data() + i * 4);
    out.data[i * 4 + 3] = 255;
  }
  return out;
}

Pixels FlattenedOnWhite(const Pixels& in) {
  if (in.channels == 3) return in;
  Pixels out = NewPixels(in.width, in.height, 3);
  const size_t n = static_cast<size_t>(in.width) * in.height;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t a = in.data[i * 4 + 3];
    for (int c = 0; c < 3; ++c)
      out.data[i * 3 + c] = RoundedDivideBy255(in.data[i * 4 + c] * a + 255u * (255u - a));
  }
  return out;
}

std::pair<int64_t, int64_t> AnchoredAt(Anchor anchor, int64_t margin, int64_t W, int64_t H,
                                       int64_t w, int64_t h) {
  // Relies on Anchor listing its values row by row, three to a row: kRight is 5, so column 2, row
  // 1. The margin has no effect on a centred axis, and a box larger than the picture can get a
  // negative position.
  const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
  const int64_t x = column == 0 ? margin : column == 1 ? (W - w) / 2 : W - margin - w;
  const int64_t y = row == 0 ? margin : row == 1 ? (H - h) / 2 : H - margin - h;
  return {x, y};
}

void BlendPixel(uint8_t* p, int32_t channels, const Colour& c, uint32_t weight) {
  // Also keeps the division by `oa` below from meeting zero when the pixel is fully transparent.
  if (weight == 0) return;
  const uint32_t full = 255u * 255u;
  // An opaque pixel stays opaque, so integers suffice. The weight must not exceed `full`, or the
  // subtraction wraps. White at weight 32513 over black gives 128.
  if (channels == 3 || p[3] == 255) {
    p[0] = static_cast<uint8_t>((c.r * weight + p[0] * (full - weight) + full / 2) / full);
    p[1] = static_cast<uint8_t>((c.g * weight + p[1] * (full - weight) + full / 2) / full);
    p[2] = static_cast<uint8_t>((c.b * weight + p[2] * (full - weight) + full / 2) / full);
    return;
  }
  // Straight alpha: out_a = a + b_a (1 - a); out_c = (c a + b_c b_a (1 - a)) / out_a.
  const double a = weight / static_cast<double>(full), ba = p[3] / 255.0;
  const double oa = a + ba * (1 - a);
  const uint8_t src[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i) {
    // Over a fully transparent pixel `ba` is 0, so the result is the source colour and the hidden
    // colour does not show through.
    const double v = (src[i] * a + p[i] * ba * (1 - a)) / oa;
    p[i] = static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
  }
  p[3] = static_cast<uint8_t>(std::clamp(oa * 255.0 + 0.5, 0.0, 255.0));
}

}  // namespace pictora::pipeline
