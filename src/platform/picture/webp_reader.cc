// WebP through libwebp: still pictures (lossy or lossless) and animated ones (the first
// frame on its canvas, as a viewer shows it before it plays), alpha composited over white,
// an embedded colour profile converted to sRGB, the EXIF orientation applied.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/picture.h"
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

// A WebP file's features, and its chunks when it has the extended form (a VP8X chunk,
// which alone carries a colour profile or an animation). Nothing for bytes that are no
// WebP we read.
struct Container {
  WebPBitstreamFeatures features;
  std::unique_ptr<WebPDemuxer, DemuxDelete> demux;  // null for the simple form
};
std::optional<Container> OpenContainer(std::span<const uint8_t> bytes) {
  if (DetectFormat(bytes) != Format::kWebp) return std::nullopt;
  Container c;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &c.features) != VP8_STATUS_OK)
    return std::nullopt;
  const bool extended = bytes.size() >= 30 && std::memcmp(bytes.data() + 12, "VP8X", 4) == 0;
  if (!extended) {
    if (c.features.has_animation) return std::nullopt;
    return c;
  }
  const WebPData data{bytes.data(), bytes.size()};
  c.demux.reset(WebPDemux(&data));
  if (!c.demux) return std::nullopt;
  return c;
}

bool Animated(const Container& c) {
  return c.demux != nullptr &&
         (WebPDemuxGetI(c.demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
}

// The conversion to sRGB the file's ICCP chunk asks for, or null.
ColourTransformPtr ProfileTransform(const Container& c, ColourInput input) {
  WebPChunkIterator chunk;
  if (c.demux == nullptr || (WebPDemuxGetI(c.demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0 ||
      !WebPDemuxGetChunk(c.demux.get(), "ICCP", 1, &chunk)) {
    return nullptr;
  }
  ColourTransformPtr transform = TransformToSrgb({chunk.chunk.bytes, chunk.chunk.size}, input);
  WebPDemuxReleaseChunkIterator(&chunk);
  return transform;
}

// The orientation of the file's EXIF chunk (1 without one).
int Orientation(const Container& c) {
  WebPChunkIterator chunk;
  if (c.demux == nullptr || (WebPDemuxGetI(c.demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0 ||
      !WebPDemuxGetChunk(c.demux.get(), "EXIF", 1, &chunk)) {
    return 1;
  }
  const int orientation = ExifChunkOrientation({chunk.chunk.bytes, chunk.chunk.size});
  WebPDemuxReleaseChunkIterator(&chunk);
  return orientation;
}

// The animation decoder with the first frame composed on its canvas of width x height
// (B,G,R,A rows, owned by the decoder); nothing when the frame cannot be decoded.
struct FirstFrame {
  std::unique_ptr<WebPAnimDecoder, AnimDelete> decoder;
  uint8_t* canvas = nullptr;
};
std::optional<FirstFrame> ComposeFirstFrame(std::span<const uint8_t> bytes, uint32_t width,
                                            uint32_t height) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  FirstFrame frame;
  frame.decoder.reset(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  int timestamp = 0;
  if (!frame.decoder || !WebPAnimDecoderGetInfo(frame.decoder.get(), &info) ||
      info.canvas_width != width || info.canvas_height != height ||
      !WebPAnimDecoderGetNext(frame.decoder.get(), &frame.canvas, &timestamp) ||
      frame.canvas == nullptr) {
    return std::nullopt;
  }
  return frame;
}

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
  const std::optional<FirstFrame> frame = ComposeFirstFrame(bytes, width, height);
  if (!frame) return std::nullopt;
  CompositeBgraOverWhite(frame->canvas, static_cast<size_t>(width) * 4, *image);
  return image;
}

// The still picture or the first frame on its canvas as B,G,R,A rows.
std::optional<AlphaPicture> DecodeBgra(std::span<const uint8_t> bytes, const Container& file,
                                       const DecodeLimits& limits) {
  const bool animated = Animated(file);
  const uint32_t width =
      animated ? WebPDemuxGetI(file.demux.get(), WEBP_FF_CANVAS_WIDTH) : file.features.width;
  const uint32_t height =
      animated ? WebPDemuxGetI(file.demux.get(), WEBP_FF_CANVAS_HEIGHT) : file.features.height;
  if (!SizeAllowed(width, height, limits)) return std::nullopt;
  AlphaPicture picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  const size_t stride = static_cast<size_t>(width) * 4;
  picture.bgra.resize(stride * height);
  if (animated) {
    const std::optional<FirstFrame> frame = ComposeFirstFrame(bytes, width, height);
    if (!frame) return std::nullopt;
    std::memcpy(picture.bgra.data(), frame->canvas, picture.bgra.size());
  } else if (WebPDecodeBGRAInto(bytes.data(), bytes.size(), picture.bgra.data(),
                                picture.bgra.size(), static_cast<int>(stride)) == nullptr) {
    return std::nullopt;
  }
  return picture;
}

}  // namespace

std::optional<AlphaPicture> DecodeWebpAlpha(std::span<const uint8_t> bytes,
                                            const DecodeLimits& limits) {
  const std::optional<Container> file = OpenContainer(bytes);
  if (!file) return std::nullopt;
  std::optional<AlphaPicture> picture = DecodeBgra(bytes, *file, limits);
  if (!picture) return std::nullopt;
  if (const ColourTransformPtr transform = ProfileTransform(*file, ColourInput::kBgra)) {
    transform->Convert(picture->bgra.data(), picture->bgra.data(),
                       static_cast<uint32_t>(picture->bgra.size() / 4));
  }
  TurnAlpha(*picture, Orientation(*file));
  return picture;
}

std::optional<Image> DecodeWebp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<Container> file = OpenContainer(bytes);
  if (!file) return std::nullopt;
  std::optional<Image> image = Animated(*file) ? DecodeFirstFrame(bytes, file->demux.get(), limits)
                                               : DecodeStill(bytes, file->features, limits);
  if (image && !image->SizeOnly()) {
    if (const ColourTransformPtr transform = ProfileTransform(*file, ColourInput::kBgr))
      transform->ConvertRows(image->View());
  }
  if (image) return Turned(std::move(*image), Orientation(*file));
  return image;
}

}  // namespace pictora::picture
