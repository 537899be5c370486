// GIF through giflib: the first frame, placed on its logical screen. Pixels that the frame
// leaves uncovered or marks transparent are white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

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

// Reads records up to the first image descriptor, keeping the transparent index of a
// graphic control extension before it. False at the end of the file or on an error.
bool ReachFirstImage(GifFileType* gif, int* transparent) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code;
    GifByteType* block;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock gcb;
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) *transparent = gcb.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

}  // namespace

std::optional<Image> DecodeGif(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  if (DetectFormat(bytes) != Format::kGif) return std::nullopt;
  Source source{bytes};
  int error = 0;
  GifPtr gif(DGifOpen(&source, ReadBytes, &error));
  if (!gif) return std::nullopt;
  int transparent = NO_TRANSPARENT_COLOR;
  if (!ReachFirstImage(gif.get(), &transparent)) return std::nullopt;

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (map == nullptr || !SizeAllowed(frame.Width, frame.Height, limits)) return std::nullopt;
  // A screen of size 0 is taken to be the frame's extent.
  const int64_t screen_w = gif->SWidth > 0 ? gif->SWidth : int64_t{frame.Left} + frame.Width;
  const int64_t screen_h = gif->SHeight > 0 ? gif->SHeight : int64_t{frame.Top} + frame.Height;
  std::optional<Image> image = NewImage(screen_w, screen_h, limits, 255);
  if (!image || image->SizeOnly()) return image;

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // Interlaced frames store rows 0, 8, 16...; then 4, 12...; then 2, 6...; then 1, 3...
  const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = frame.Interlace ? steps[pass] : 1;
    for (int row = frame.Interlace ? starts[pass] : 0; row < frame.Height; row += step) {
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
      const int64_t y = int64_t{frame.Top} + row;
      if (y >= image->height) continue;
      uint8_t* out = image->Row(static_cast<int32_t>(y));
      for (int x = 0; x < frame.Width; ++x) {
        const int64_t sx = int64_t{frame.Left} + x;
        if (sx >= image->width || line[x] == transparent) continue;
        const GifColorType c = line[x] < map->ColorCount ? map->Colors[line[x]] : GifColorType{0, 0, 0};
        uint8_t* p = out + sx * 3;
        p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
      }
    }
  }
  return image;
}

}  // namespace pictora::picture
