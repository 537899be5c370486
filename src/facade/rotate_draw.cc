#include "facade/rotate_draw.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/failure.h"
#include "base/numeric.h"

namespace pictora::facade {
namespace {

// Bytes in one padded row of 24-bit pixels; 6 when that passes 32 bits.
uint32_t RowBytes24(int32_t width) {
  const uint32_t stride = PaddedRowBytes(static_cast<uint32_t>(width), 24);
  if (stride == 0) throw Failure(FailureCode::kOverflow);
  return stride;
}

// Bytes of `rows` such rows; 6 when that passes 32 bits.
size_t BufferBytes(uint32_t stride, int32_t rows) {
  return static_cast<size_t>(CheckedSize(stride, static_cast<uint64_t>(rows), UINT32_MAX));
}

}  // namespace

int32_t WorkingSquareSide(int32_t width, int32_t height) {
  const double w = width;
  const double h = height;
  return RoundToInt32(std::sqrt(h * h + w * w) + 2.0);
}

void RotateRows(const pixels::PixelView& source, const pixels::PixelView& square, double angle_degrees,
                KeyColour key) {
  const double theta = angle_degrees * 0.0174532925199433;
  const double cs = std::cos(theta);
  const double sn = std::sin(theta);
  const double half_side = square.width / 2.0;
  const double half_w = source.width / 2.0;
  const double half_h = source.height / 2.0;
  const double w = source.width;
  const double h = source.height;
  for (int32_t i = 0; i < square.height; ++i) {
    const double v = i - half_side;
    uint8_t* out = square.Row(square.height - 1 - i);
    for (int32_t j = 0; j < square.width; ++j, out += 3) {
      const double u = j - half_side;
      const double sx = (u * cs + half_w) - v * sn;
      const double sy = (u * sn + half_h) + v * cs;
      // Both stay within a few square sides of the origin, so the floors are exact and
      // the comparisons happen before any conversion to an integer.
      const double xf = std::floor(sx + 0.5);
      const double yf = std::floor(sy + 0.5);
      if (!(xf >= 0 && xf < w && yf >= 0 && yf < h)) continue;
      const uint8_t* in = source.Row(source.height - 1 - static_cast<int32_t>(yf)) + 3 * static_cast<size_t>(xf);
      if (key.skip && in[0] == key.blue && in[1] == key.green && in[2] == key.red) continue;
      std::memcpy(out, in, 3);
    }
  }
}

void RotateDraw(gdi::HDC dst, int32_t xc, int32_t yc, gdi::HDC src, gdi::HBITMAP bmp,
                int32_t colour, double angle_degrees, int32_t flags) {
  const auto bits = static_cast<uint32_t>(colour);
  const KeyColour key{static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                      static_cast<uint8_t>(bits), (flags & 1) != 0};

  gdi::BITMAPINFO256 source_info{};
  source_info.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  if (gdi::GetDIBits(src, bmp, 0, 0, nullptr, source_info.info(), gdi::DIB_RGB_COLORS) == 0) {
    return;
  }
  const int32_t width = source_info.bmiHeader.biWidth;
  const int32_t height = source_info.bmiHeader.biHeight;
  // Only bottom-up bitmaps with pixels take part; the mapping counts rows from the bottom.
  if (width <= 0 || height <= 0) return;

  const int32_t side = WorkingSquareSide(width, height);
  // The working square: a bitmap compatible with the source in its own context, released
  // whichever way the drawing ends.
  const gdi::MemorySurface square = gdi::MemorySurface::CreateCompatible(src, side, side);
  if (!square.ok()) throw Failure(FailureCode::kOutOfMemory);
  const int32_t ox = RoundToInt32(xc - side / 2.0);
  const int32_t oy = RoundToInt32(yc - side / 2.0);
  gdi::BitBlt(square.hdc(), 0, 0, side, side, dst, ox, oy, gdi::SRCCOPY);

  source_info.bmiHeader = gdi::MakeBitmapHeader(width, height, 24);
  gdi::BITMAPINFO256 square_info{};
  square_info.bmiHeader = gdi::MakeBitmapHeader(side, side, 24);

  const uint32_t source_stride = RowBytes24(width);
  const uint32_t square_stride = RowBytes24(side);
  const size_t source_bytes = BufferBytes(source_stride, height);
  const size_t square_bytes = BufferBytes(square_stride, side);
  auto source_rows = std::make_unique<uint8_t[]>(source_bytes);
  auto square_rows = std::make_unique<uint8_t[]>(square_bytes);
  gdi::GetDIBits(src, bmp, 0, static_cast<uint32_t>(height), source_rows.get(),
                 source_info.info(), gdi::DIB_RGB_COLORS);
  gdi::GetDIBits(square.hdc(), square.bitmap(), 0, static_cast<uint32_t>(side), square_rows.get(),
                 square_info.info(), gdi::DIB_RGB_COLORS);

  // Both buffers hold bottom-up rows: the top row is the last in memory.
  const auto bottom_up = [](uint8_t* rows, int32_t w, int32_t h, uint32_t stride) {
    return pixels::PixelView::Of(rows + static_cast<size_t>(stride) * (h - 1), w, h, -static_cast<ptrdiff_t>(stride),
                                 pixels::PixelFormat::kBgr24);
  };
  RotateRows(bottom_up(source_rows.get(), width, height, source_stride),
             bottom_up(square_rows.get(), side, side, square_stride), angle_degrees, key);

  gdi::SetDIBitsToDevice(dst, ox, oy, static_cast<uint32_t>(side), static_cast<uint32_t>(side),
                         0, 0, 0, static_cast<uint32_t>(side), square_rows.get(),
                         square_info.info(), gdi::DIB_RGB_COLORS);
}

}  // namespace pictora::facade
