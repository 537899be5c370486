/*
 * Checks a picture's size, allocates its 24-bit rows and blends 32-bit pixels onto white into
 * them, with the size test ahead of any allocation.
 */
#include "platform/picture/image.h"

#include "base/numeric.h"

namespace pictora::picture {

bool SizeAllowed(int64_t width, int64_t height, const DecodeLimits& limits) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  // The side checks above keep the product below 2^32, so it cannot overflow.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= limits.max_pixels;
}

std::optional<Image> NewImage(int64_t width, int64_t height, const DecodeLimits& limits,
                              uint8_t fill) {
  if (!SizeAllowed(width, height, limits)) return std::nullopt;
  Image image;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.stride = PaddedRowBytes(static_cast<uint32_t>(width), 24);
  // Row padding gets `fill` too: a width of 5 needs 15 bytes and takes 16.
  if (!limits.size_only)
    image.pixels.assign(static_cast<size_t>(image.stride) * static_cast<size_t>(height), fill);
  return image;
}

// The image must hold pixels; a size-only one has no rows to write.
void CompositeBgraOverWhite(const uint8_t* bgra, size_t bgra_stride, Image& image) {
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = bgra + static_cast<size_t>(y) * bgra_stride;
    uint8_t* out = image.Row(y);
    for (int32_t x = 0; x < image.width; ++x, in += 4, out += 3) {
      // Colours are not premultiplied: 100 at alpha 128 gives (12800 + 32385) / 255, rounded to
      // 177.
      out[0] = OverWhite(in[0], in[3]);
      out[1] = OverWhite(in[1], in[3]);
      out[2] = OverWhite(in[2], in[3]);
    }
  }
}

}  // namespace pictora::picture
