// GIF through giflib: the first frame, placed on its logical screen. Pixels that the frame
// leaves uncovered or marks transparent are white. A frame whose codes start wider than
// giflib reads is decoded by gif_lzw.cc.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture.h"
#include "platform/picture/gif_lzw.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

struct Source {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
  Source* s = static_cast<Source*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(length), s->bytes.size() - s->pos);
  std::memcpy(out, s->bytes.data() + s->pos, n);
  s->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error;
    DGifCloseFile(gif, &error);
  }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

enum class FirstImage { kNone, kGiflib, kWideCodes };

// Reads records up to the first image descriptor, keeping the transparent index of a
// graphic control extension before it. kNone at the end of the file or on an error;
// kWideCodes when giflib read the descriptor but refused the minimum code size that
// follows it as wider than 8 bits (the codes then start at source.pos).
FirstImage ReachFirstImage(GifFileType* gif, const Source& source, int* transparent) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return FirstImage::kNone;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_ERROR) return FirstImage::kGiflib;
      const bool wide = gif->Error == D_GIF_ERR_READ_FAILED && source.pos >= 1 &&
                        source.pos <= source.bytes.size() && source.bytes[source.pos - 1] >= 9 &&
                        source.bytes[source.pos - 1] <= 11 && gif->Image.Width > 0 &&
                        gif->Image.Height > 0;
      return wide ? FirstImage::kWideCodes : FirstImage::kNone;
    }
    if (type == TERMINATE_RECORD_TYPE) return FirstImage::kNone;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code;
    GifByteType* block;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return FirstImage::kNone;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
        *transparent = gcb.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return FirstImage::kNone;
    }
  }
}

// The first frame on its screen; with `alpha`, also 255 for each pixel the frame covers
// with a colour and 0 for the rest (uncovered or transparent), one byte a pixel.
std::optional<Image> DecodeFrame(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                                 std::vector<uint8_t>* alpha) {
  if (DetectFormat(bytes) != Format::kGif) return std::nullopt;
  Source source{bytes};
  int error = 0;
  GifPtr gif(DGifOpen(&source, ReadBytes, &error));
  if (!gif) return std::nullopt;
  int transparent = NO_TRANSPARENT_COLOR;
  const FirstImage first = ReachFirstImage(gif.get(), source, &transparent);
  if (first == FirstImage::kNone) return std::nullopt;

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr || !SizeAllowed(frame.Width, frame.Height, limits)) return std::nullopt;
  // A screen of size 0 is taken to be the frame's extent.
  const int64_t screen_w = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.Left} + frame.Width;
  const int64_t screen_h = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.Top} + frame.Height;
  std::optional<Image> image = NewImage(screen_w, screen_h, limits, 255);
  if (!image || image->SizeOnly()) return image;
  if (alpha != nullptr)
    alpha->assign(static_cast<size_t>(image->width) * static_cast<size_t>(image->height), 0);

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // Wide codes are decoded whole first; their rows are then taken in the same order.
  std::vector<uint8_t> wide;
  if (first == FirstImage::kWideCodes) {
    wide.resize(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height));
    if (!DecodeWideGifCodes(bytes, source.pos, bytes[source.pos - 1], wide)) return std::nullopt;
  }
  size_t wide_row = 0;
  auto next_line = [&] {
    if (first == FirstImage::kGiflib)
      return DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_ERROR;
    std::memcpy(line.data(), wide.data() + wide_row++ * line.size(), line.size());
    return true;
  };
  // Interlaced frames store rows 0, 8, 16...; then 4, 12...; then 2, 6...; then 1, 3...
  const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = frame.Interlace ? steps[pass] : 1;
    for (int row = frame.Interlace ? starts[pass] : 0; row < frame.Height; row += step) {
      if (!next_line()) return std::nullopt;
      const int64_t y = int64_t{frame.Top} + row;
      if (y >= image->height) continue;
      uint8_t* out = image->Row(static_cast<int32_t>(y));
      for (int x = 0; x < frame.Width; ++x) {
        const int64_t sx = int64_t{frame.Left} + x;
        if (sx >= image->width || line[x] == transparent) continue;
        const GifColorType c =
            line[x] < map->ColorCount ? map->Colors[line[x]] : GifColorType{0, 0, 0};
        uint8_t* p = out + sx * 3;
        p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
        if (alpha != nullptr) (*alpha)[static_cast<size_t>(y) * image->width + sx] = 255;
      }
    }
  }
  return image;
}

}  // namespace

std::optional<Image> DecodeGif(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  return DecodeFrame(bytes, limits, nullptr);
}

std::optional<AlphaPicture> DecodeGifAlpha(std::span<const uint8_t> bytes,
                                           const DecodeLimits& limits) {
  std::vector<uint8_t> alpha;
  const std::optional<Image> image = DecodeFrame(bytes, limits, &alpha);
  if (!image) return std::nullopt;
  return WithAlpha(*image, alpha);
}

}  // namespace pictora::picture
