#include "facade/rotate_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/numeric.h"
#include "base/simd_policy.h"
#include "facade/rotate_kernels.h"

namespace pictora::facade {
namespace {

// The working square: a context compatible with the source holding a D x D bitmap. Both
// are released when it goes, whichever way RotateDraw ends.
class WorkingSquare {
 public:
  WorkingSquare(gdi::HDC compatible, int32_t side) {
    dc_ = gdi::CreateCompatibleDC(compatible);
    if (dc_ == 0) return;
    bitmap_ = gdi::CreateCompatibleBitmap(compatible, side, side);
    if (bitmap_ != 0) previous_ = gdi::SelectObject(dc_, bitmap_);
  }
  ~WorkingSquare() {
    if (previous_ != 0) gdi::SelectObject(dc_, previous_);
    if (bitmap_ != 0) gdi::DeleteObject(bitmap_);
    if (dc_ != 0) gdi::DeleteDC(dc_);
  }
  WorkingSquare(const WorkingSquare&) = delete;
  WorkingSquare& operator=(const WorkingSquare&) = delete;

  bool ok() const { return previous_ != 0; }
  gdi::HDC dc() const { return dc_; }
  gdi::HBITMAP bitmap() const { return bitmap_; }

 private:
  gdi::HDC dc_ = 0;
  gdi::HBITMAP bitmap_ = 0;
  gdi::HGDIOBJ previous_ = 0;
};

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

// 24-bit bottom-up rows of a bitmap, or nothing for any other bitmap.
std::optional<gdi::BitmapRows> BottomUpRows24(gdi::HBITMAP bitmap) {
  gdi::BitmapRows rows;
  if (!gdi::GetBitmapRows(bitmap, &rows) || rows.bits_per_pixel != 24 || rows.step >= 0) return std::nullopt;
  return rows;
}

// Where the target and the source are different 24-bit bottom-up bitmaps, the square's
// round trip (target pixels copied into it, mapped, copied back where it overlaps the
// target) changes exactly the target pixels that the mapping writes: they are mapped in
// the target's own rows instead, and the rest of the square is never made. False when
// that does not apply.
bool RotateInPlace(gdi::HDC dst, gdi::HBITMAP bmp, int32_t ox, int32_t oy, int32_t side, double angle_degrees,
                   KeyColour key) {
  const gdi::HBITMAP target_bitmap = gdi::GetCurrentObject(dst, gdi::OBJ_BITMAP);
  if (target_bitmap == 0 || target_bitmap == bmp) return false;
  const std::optional<gdi::BitmapRows> target = BottomUpRows24(target_bitmap);
  const std::optional<gdi::BitmapRows> source = target ? BottomUpRows24(bmp) : std::nullopt;
  if (!source) return false;
  // The square's columns and rows (from the top) that lie on the target.
  const int64_t x0 = std::max<int64_t>(0, -int64_t{ox}), x1 = std::min<int64_t>(side, int64_t{target->width} - ox);
  const int64_t y0 = std::max<int64_t>(0, -int64_t{oy}), y1 = std::min<int64_t>(side, int64_t{target->height} - oy);
  if (x0 >= x1 || y0 >= y1) return true;
  const auto up = static_cast<uint32_t>(-target->step);
  // The window's bottom row is square row y1 - 1 from the top, target row oy + y1 - 1.
  uint8_t* bottom_left = target->top + target->step * (oy + y1 - 1) + 3 * (ox + x0);
  const Rows24 out{bottom_left, static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0), up};
  const ConstRows24 from{source->top + source->step * (source->height - 1), source->width, source->height,
                         static_cast<uint32_t>(-source->step)};
  RotateWindow(from, {out, static_cast<int32_t>(x0), static_cast<int32_t>(side - y1), side}, angle_degrees, key);
  return true;
}

}  // namespace

int32_t WorkingSquareSide(int32_t width, int32_t height) {
  const double w = width;
  const double h = height;
  return RoundToInt32(std::sqrt(h * h + w * w) + 2.0);
}

void MapRowScalar(const double* across_x, const double* across_y, int32_t n, double v_sin, double v_cos,
                  const Mapping& m, int32_t* x, int32_t* y) {
  for (int32_t k = 0; k < n; ++k) {
    const double tx = (across_x[k] - v_sin) + 0.5;
    const double ty = (across_y[k] + v_cos) + 0.5;
    const bool inside = tx >= 0 && tx < m.w && ty >= 0 && ty < m.h;
    x[k] = inside ? static_cast<int32_t>(tx) : -1;
    y[k] = inside ? static_cast<int32_t>(ty) : 0;
  }
}

namespace {

// Pixels of the window mapped at a time: a tile of rows by columns whose source pixels,
// whatever the angle, stay in cache from one row of the tile to the next.
constexpr int32_t kTileRows = 32;
constexpr int32_t kTileColumns = 256;

void CopyMapped(ConstRows24 source, const int32_t* x, const int32_t* y, int32_t n, KeyColour key, uint8_t* out) {
  for (int32_t k = 0; k < n; ++k, out += 3) {
    if (x[k] < 0) continue;
    const uint8_t* in = source.data + static_cast<size_t>(source.stride) * static_cast<uint32_t>(y[k]) +
                        3 * static_cast<size_t>(x[k]);
    if (key.skip && in[0] == key.blue && in[1] == key.green && in[2] == key.red) continue;
    std::memcpy(out, in, 3);
  }
}

}  // namespace

void RotateRows(ConstRows24 source, Rows24 square, double angle_degrees, KeyColour key) {
  RotateWindow(source, {square, 0, 0, square.width}, angle_degrees, key);
}

void RotateWindow(ConstRows24 source, SquareWindow window, double angle_degrees, KeyColour key,
                  bool vectorised) {
  const auto map_row = vectorised && !ScalarKernelsForced() ? MapRowVector : MapRowScalar;
  const Rows24& out = window.out;
  if (out.width <= 0 || out.height <= 0) return;
  const double theta = angle_degrees * 0.0174532925199433;
  Mapping m;
  m.cs = std::cos(theta);
  m.sn = std::sin(theta);
  m.half_side = window.side / 2.0;
  m.half_w = source.width / 2.0;
  m.half_h = source.height / 2.0;
  m.w = source.width;
  m.h = source.height;
  std::vector<double> across_x(static_cast<size_t>(out.width)), across_y(static_cast<size_t>(out.width));
  for (int32_t j = 0; j < out.width; ++j) {
    const double u = (window.x0 + j) - m.half_side;
    across_x[j] = u * m.cs + m.half_w;
    across_y[j] = u * m.sn + m.half_h;
  }
  int32_t xs[kTileColumns], ys[kTileColumns];
  for (int32_t i0 = 0; i0 < out.height; i0 += kTileRows) {
    const int32_t i1 = std::min(out.height, i0 + kTileRows);
    for (int32_t j0 = 0; j0 < out.width; j0 += kTileColumns) {
      const int32_t n = std::min(out.width - j0, kTileColumns);
      for (int32_t i = i0; i < i1; ++i) {
        const double v = (window.y0 + i) - m.half_side;
        map_row(&across_x[j0], &across_y[j0], n, v * m.sn, v * m.cs, m, xs, ys);
        CopyMapped(source, xs, ys, n, key, out.data + static_cast<size_t>(out.stride) * i + 3 * static_cast<size_t>(j0));
      }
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
  WorkingSquare square(src, side);
  if (!square.ok()) return;
  const int32_t ox = RoundToInt32(xc - side / 2.0);
  const int32_t oy = RoundToInt32(yc - side / 2.0);
  if (RotateInPlace(dst, bmp, ox, oy, side, angle_degrees, key)) return;
  gdi::BitBlt(square.dc(), 0, 0, side, side, dst, ox, oy, gdi::SRCCOPY);

  source_info.bmiHeader.biBitCount = 24;
  source_info.bmiHeader.biCompression = gdi::BI_RGB;
  gdi::BITMAPINFO256 square_info{};
  square_info.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  square_info.bmiHeader.biWidth = side;
  square_info.bmiHeader.biHeight = side;
  square_info.bmiHeader.biPlanes = 1;
  square_info.bmiHeader.biBitCount = 24;
  square_info.bmiHeader.biCompression = gdi::BI_RGB;

  const uint32_t source_stride = RowBytes24(width);
  const uint32_t square_stride = RowBytes24(side);
  const size_t source_bytes = BufferBytes(source_stride, height);
  const size_t square_bytes = BufferBytes(square_stride, side);
  auto source_rows = std::make_unique<uint8_t[]>(source_bytes);
  auto square_rows = std::make_unique<uint8_t[]>(square_bytes);
  gdi::GetDIBits(src, bmp, 0, static_cast<uint32_t>(height), source_rows.get(),
                 source_info.info(), gdi::DIB_RGB_COLORS);
  gdi::GetDIBits(square.dc(), square.bitmap(), 0, static_cast<uint32_t>(side), square_rows.get(),
                 square_info.info(), gdi::DIB_RGB_COLORS);

  RotateRows({source_rows.get(), width, height, source_stride},
             {square_rows.get(), side, side, square_stride}, angle_degrees, key);

  gdi::SetDIBitsToDevice(dst, ox, oy, static_cast<uint32_t>(side), static_cast<uint32_t>(side),
                         0, 0, 0, static_cast<uint32_t>(side), square_rows.get(),
                         square_info.info(), gdi::DIB_RGB_COLORS);
}

}  // namespace pictora::facade
