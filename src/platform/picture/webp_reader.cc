// WebP through libwebp: still pictures (lossy or lossless) and animated ones (the first
// frame on its canvas, as a viewer shows it before it plays), alpha composited over white,
// an embedded colour profile converted to sRGB, the EXIF orientation applied.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture/colour_profile.h"
#include "platform/picture/exif.h"
#include "platform/picture/orientation.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

struct DemuxDelete {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct AnimDelete {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

std::optional<Image> DecodeStill(std::span<const uint8_t> bytes,
                                 const WebPBitstreamFeatures& features,
                                 const DecodeLimits& limits) {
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

// The first frame composed on the canvas; what no frame covers is transparent, so white.
std::optional<Image> DecodeFirstFrame(std::span<const uint8_t> bytes, const WebPDemuxer* demux,
                                      const DecodeLimits& limits) {
  // The animation decoder allocates the whole canvas itself: check its size first.
  const uint32_t width = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH);
  const uint32_t height = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
  std::optional<Image> image = NewImage(width, height, limits);
  if (!image || image->SizeOnly()) return image;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, AnimDelete> decoder(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != width ||
      info.canvas_height != height) {
    return std::nullopt;
  }
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr)
    return std::nullopt;
  CompositeBgraOverWhite(canvas, static_cast<size_t>(width) * 4, *image);
  return image;
}

}  // namespace

std::optional<Image> DecodeWebp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (DetectFormat(bytes) != Format::kWebp) return std::nullopt;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  // Only the extended form (a VP8X chunk) carries a colour profile or an animation.
  const bool extended = bytes.size() >= 30 && std::memcmp(bytes.data() + 12, "VP8X", 4) == 0;
  if (!extended) {
    if (features.has_animation) return std::nullopt;
    return DecodeStill(bytes, features, limits);
  }
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&data));
  if (!demux) return std::nullopt;
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  std::optional<Image> image = (flags & ANIMATION_FLAG) != 0
                                   ? DecodeFirstFrame(bytes, demux.get(), limits)
                                   : DecodeStill(bytes, features, limits);
  WebPChunkIterator chunk;
  if (image && !image->SizeOnly() && (flags & ICCP_FLAG) != 0 &&
      WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
    const ColourTransformPtr transform =
        TransformToSrgb({chunk.chunk.bytes, chunk.chunk.size}, ColourInput::kBgr);
    WebPDemuxReleaseChunkIterator(&chunk);
    if (transform) transform->ConvertRows(image->View());
  }
  if (image && (flags & EXIF_FLAG) != 0 && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
    const int orientation = ExifChunkOrientation({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
    return Turned(std::move(*image), orientation);
  }
  return image;
}

}  // namespace pictora::picture
