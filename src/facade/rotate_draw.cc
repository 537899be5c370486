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
#include "facade/rotate_quarter.h"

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

bool Is24(const gdi::PixelAccess& access) {
  return access.ok() && access.view().format == pixels::PixelFormat::kBgr24;
}

// Where the target and the source are different 24-bit bitmaps, the square's round trip
// (target pixels copied into it, mapped, copied back where it overlaps the target) changes
// exactly the target pixels that the mapping writes: they are mapped in the target's own
// rows instead, and the rest of the square is never made. False when that does not apply.
bool RotateInPlace(gdi::HDC dst, gdi::HBITMAP bmp, int32_t ox, int32_t oy, int32_t side,
                   double angle_degrees, KeyColour key) {
  const gdi::HBITMAP target_bitmap = gdi::GetCurrentObject(dst, gdi::OBJ_BITMAP);
  if (target_bitmap == 0 || target_bitmap == bmp) return false;
  // Both bitmaps' pixels, the target's to write and the source's to read, locked together.
  const auto [target_pixels, source_pixels] = gdi::PixelAccess::WriteAndRead(target_bitmap, bmp);
  if (!Is24(target_pixels) || !Is24(source_pixels)) return false;
  if (const auto window = WindowOnTarget(target_pixels.writable(), ox, oy, side)) {
    RotateWindow(source_pixels.view(), *window, angle_degrees, key);
  }
  return true;
}

}  // namespace

KeyColour KeyColourOf(int32_t colour, int32_t flags) {
  const auto bits = static_cast<uint32_t>(colour);
  return {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits), (flags & 1) != 0};
}

int32_t WorkingSquareSide(int32_t width, int32_t height) {
  const double w = width;
  const double h = height;
  return RoundToInt32(std::sqrt(h * h + w * w) + 2.0);
}

void MapRowScalar(const double* across_x, const double* across_y, int32_t n, double v_sin,
                  double v_cos, const Mapping& m, int32_t* x, int32_t* y) {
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

// Copies the mapped source pixels of one row, rows of the source counted from its bottom.
void CopyMapped(const uint8_t* source_bottom, ptrdiff_t up, const int32_t* x, const int32_t* y,
                int32_t n, KeyColour key, uint8_t* out) {
  for (int32_t k = 0; k < n; ++k, out += 3) {
    if (x[k] < 0) continue;
    const uint8_t* in = source_bottom + up * y[k] + 3 * static_cast<ptrdiff_t>(x[k]);
    if (key.skip && in[0] == key.blue && in[1] == key.green && in[2] == key.red) continue;
    std::memcpy(out, in, 3);
  }
}

}  // namespace

Mapping MappingOf(int32_t width, int32_t height, int32_t side, double angle_degrees) {
  const double theta = angle_degrees * 0.0174532925199433;
  Mapping m;
  m.cs = std::cos(theta);
  m.sn = std::sin(theta);
  m.half_side = side / 2.0;
  m.half_w = width / 2.0;
  m.half_h = height / 2.0;
  m.w = width;
  m.h = height;
  return m;
}

ColumnTerms ColumnTermsOf(const SquareWindow& window, const Mapping& m) {
  const auto n = static_cast<size_t>(window.out.width);
  ColumnTerms columns{std::vector<double>(n), std::vector<double>(n)};
  for (int32_t j = 0; j < window.out.width; ++j) {
    const double u = (window.x0 + j) - m.half_side;
    columns.across_x[j] = u * m.cs + m.half_w;
    columns.across_y[j] = u * m.sn + m.half_h;
  }
  return columns;
}

std::optional<SquareWindow> WindowOnTarget(const pixels::PixelView& target, int32_t ox, int32_t oy,
                                           int32_t side) {
  // The square's columns and rows (from the top) that lie on the target.
  const int64_t x0 = std::max<int64_t>(0, -int64_t{ox}),
                x1 = std::min<int64_t>(side, int64_t{target.width} - ox);
  const int64_t y0 = std::max<int64_t>(0, -int64_t{oy}),
                y1 = std::min<int64_t>(side, int64_t{target.height} - oy);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  pixels::PixelView out = target;
  out.top = target.Row(static_cast<int32_t>(oy + y0)) + 3 * (ox + x0);
  out.width = static_cast<int32_t>(x1 - x0);
  out.height = static_cast<int32_t>(y1 - y0);
  return SquareWindow{out, static_cast<int32_t>(x0), static_cast<int32_t>(y0), side};
}

RotateKernels ScalarRotateKernels() { return {MapRowScalar}; }
RotateKernels VectorRotateKernels() { return {MapRowVector}; }
const RotateKernels& SelectedRotateKernels() {
  return SelectKernels(ScalarRotateKernels, VectorRotateKernels);
}

void RotateRows(const pixels::ConstPixelView& source, const pixels::PixelView& square,
                double angle_degrees, KeyColour key) {
  RotateWindow(source, {square, 0, 0, square.width}, angle_degrees, key);
}

void RotateWindow(const pixels::ConstPixelView& source, const SquareWindow& window,
                  double angle_degrees, KeyColour key, const RotateKernels& kernels) {
  const auto map_row = kernels.map_row;
  const pixels::PixelView& out = window.out;
  if (out.empty() || source.empty()) return;
  const Mapping m = MappingOf(source.width, source.height, window.side, angle_degrees);
  const ColumnTerms columns = ColumnTermsOf(window, m);
  const std::vector<double>& across_x = columns.across_x;
  const std::vector<double>& across_y = columns.across_y;
  if (IsQuarterTurn(angle_degrees) && TransposeWindow(source, window, m, columns, key)) return;
  const uint8_t* source_bottom = source.Row(source.height - 1);
  const ptrdiff_t up = -source.stride;
  int32_t xs[kTileColumns], ys[kTileColumns];
  for (int32_t r0 = 0; r0 < out.height; r0 += kTileRows) {
    const int32_t r1 = std::min(out.height, r0 + kTileRows);
    for (int32_t j0 = 0; j0 < out.width; j0 += kTileColumns) {
      const int32_t n = std::min(out.width - j0, kTileColumns);
      for (int32_t r = r0; r < r1; ++r) {
        const double v = SquareRowTerm(window.side, window.y0 + r, m.half_side);
        map_row(&across_x[j0], &across_y[j0], n, v * m.sn, v * m.cs, m, xs, ys);
        CopyMapped(source_bottom, up, xs, ys, n, key, out.Row(r) + 3 * static_cast<size_t>(j0));
      }
    }
  }
}

void RotateDraw(gdi::HDC dst, int32_t xc, int32_t yc, gdi::HDC src, gdi::HBITMAP bmp,
                int32_t colour, double angle_degrees, int32_t flags) {
  const KeyColour key = KeyColourOf(colour, flags);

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
  const int32_t ox = RoundToInt32(xc - side / 2.0);
  const int32_t oy = RoundToInt32(yc - side / 2.0);
  if (RotateInPlace(dst, bmp, ox, oy, side, angle_degrees, key)) return;
  // The working square, made only when the pixels go through it: a bitmap compatible with
  // the source in its own context, released whichever way the drawing ends.
  const gdi::MemorySurface square = gdi::MemorySurface::CreateCompatible(src, side, side);
  if (!square.ok()) throw Failure(FailureCode::kOutOfMemory);
  gdi::BitBlt(square.hdc(), 0, 0, side, side, dst, ox, oy, gdi::SRCCOPY);

  source_info.bmiHeader = gdi::MakeBitmapHeader(width, height, 24);
  gdi::BITMAPINFO256 square_info{};
  square_info.bmiHeader = gdi::MakeBitmapHeader(side, side, 24);

  const uint32_t source_stride = RowBytes24(width);
  const uint32_t square_stride = RowBytes24(side);
  const size_t source_bytes = BufferBytes(source_stride, height);
  const size_t square_bytes = BufferBytes(square_stride, side);
  // Not cleared: GetDIBits writes every pixel of both, or the drawing stops (a source
  // whose pixels could not be made has none to give).
  auto source_rows = std::make_unique_for_overwrite<uint8_t[]>(source_bytes);
  auto square_rows = std::make_unique_for_overwrite<uint8_t[]>(square_bytes);
  if (gdi::GetDIBits(src, bmp, 0, static_cast<uint32_t>(height), source_rows.get(),
                     source_info.info(), gdi::DIB_RGB_COLORS) != height ||
      gdi::GetDIBits(square.hdc(), square.bitmap(), 0, static_cast<uint32_t>(side),
                     square_rows.get(), square_info.info(), gdi::DIB_RGB_COLORS) != side) {
    return;
  }

  // Both buffers hold bottom-up rows: the top row is the last in memory.
  const auto bottom_up = [](uint8_t* rows, int32_t w, int32_t h, uint32_t stride) {
    return pixels::PixelView::Of(rows + static_cast<size_t>(stride) * (h - 1), w, h,
                                 -static_cast<ptrdiff_t>(stride), pixels::PixelFormat::kBgr24);
  };
  RotateRows(bottom_up(source_rows.get(), width, height, source_stride),
             bottom_up(square_rows.get(), side, side, square_stride), angle_degrees, key);

  gdi::SetDIBitsToDevice(dst, ox, oy, static_cast<uint32_t>(side), static_cast<uint32_t>(side), 0,
                         0, 0, static_cast<uint32_t>(side), square_rows.get(), square_info.info(),
                         gdi::DIB_RGB_COLORS);
}

}  // namespace pictora::facade
