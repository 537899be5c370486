// WebP through libwebp (still pictures, lossy or lossless), alpha composited over white.
#include <webp/decode.h>

#include <new>
#include <vector>

#include "platform/picture/readers.h"

namespace pictora::picture {

std::optional<Image> DecodeWebp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (DetectFormat(bytes) != Format::kWebp) return std::nullopt;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK ||
      features.has_animation) {
    return std::nullopt;
  }
  std::optional<Image> image = NewImage(features.width, features.height, limits);
  if (!image || image->SizeOnly()) return image;
  if (!features.has_alpha) {
    if (WebPDecodeBGRInto(bytes.data(), bytes.size(), image->pixels.data(), image->pixels.size(),
                          static_cast<int>(image->stride)) == nullptr) {
      return std::nullopt;
    }
    return image;
  }
  const size_t stride = static_cast<size_t>(image->width) * 4;
  std::vector<uint8_t> bgra(stride * static_cast<size_t>(image->height));
  if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), bgra.data(), bgra.size(),
                         static_cast<int>(stride)) == nullptr) {
    return std::nullopt;
  }
  CompositeBgraOverWhite(bgra.data(), stride, *image);
  return image;
}

}  // namespace pictora::picture
