// DrawPng: a PNG file composited through its own alpha onto a context's bitmap.
#include <cstdint>

#include "base/failure.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "watermark/rectangles.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

// The file's bytes; what a script is told when there are none to read.
std::vector<uint8_t> ReadPngFile(const std::string& path) {
  if (path.empty()) throw Failure(FailureCode::kBadFileName);
  files::FileRead read = files::ReadPictureFile(path);
  switch (read.status) {
    case files::FileRead::Status::kRead:
      return std::move(read.bytes);
    case files::FileRead::Status::kNotFound:
      throw Failure(FailureCode::kFileNotFound);
    case files::FileRead::Status::kTooLarge:
      throw Failure(FailureCode::kOutOfMemory);
    case files::FileRead::Status::kFailed:
      break;
  }
  throw files::FailureOf(read.error);
}

// One channel: weight w = a * op of the PNG's value s over 25500 in all, rounded half up.
inline uint32_t Over(uint32_t d, uint32_t s, uint32_t w) {
  return (d * (25500u - w) + s * w + 12750u) / 25500u;
}

// n canvas words under n B, G, R, A pixels of the PNG at opacity `op` percent. The canvas
// word's top byte stays as it was.
void CompositeRow(uint32_t* dest, const uint8_t* bgra, size_t n, uint32_t op) {
  for (size_t i = 0; i < n; ++i, bgra += 4) {
    const uint32_t w = bgra[3] * op;
    if (w == 0) continue;
    const uint32_t d = dest[i];
    dest[i] = (d & 0xFF000000u) | Over((d >> 16) & 0xFF, bgra[2], w) << 16 |
              Over((d >> 8) & 0xFF, bgra[1], w) << 8 | Over(d & 0xFF, bgra[0], w);
  }
}

}  // namespace

PngMark LoadPngMark(const std::string& png_file, int32_t opacity) {
  if (opacity < 0 || opacity > 100) throw Failure(FailureCode::kOverflow);
  std::optional<picture::AlphaPicture> png = picture::DecodePngKeepingAlpha(ReadPngFile(png_file));
  if (!png) throw Failure(FailureCode::kInvalidPicture);
  return {std::move(*png), opacity};
}

void DrawPngMark(const PngMark& mark, gdi::HDC canvas, int32_t x, int32_t y) {
  const picture::AlphaPicture& png = mark.png;
  const Overlap o = OverlapWithBitmap(canvas, x, y, png.width, png.height);
  if (o.width == 0 || mark.opacity == 0) return;
  const gdi::MemorySurface words = ReadWords(canvas, o.x, o.y, o.width, o.height);
  {
    const gdi::PixelAccess pixels = words.Write();
    const pixels::PixelView& view = pixels.writable();
    for (int32_t row = 0; row < view.height; ++row) {
      CompositeRow(view.Row<uint32_t>(row), png.Row(o.dy + row) + 4 * static_cast<size_t>(o.dx),
                   static_cast<size_t>(view.width), static_cast<uint32_t>(mark.opacity));
    }
  }
  WriteWords(words, canvas, o);
}

void DrawPng(const std::string& png_file, gdi::HDC canvas, int32_t x, int32_t y, int32_t opacity) {
  DrawPngMark(LoadPngMark(png_file, opacity), canvas, x, y);
}

}  // namespace pictora::watermark
