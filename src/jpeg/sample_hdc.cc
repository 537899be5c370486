// SampleHDC: captures the source rectangle through the drawing layer into a 24-bit
// surface, one capture per distinct padded plane size, and samples the planes from it;
// strip by strip into a small surface when the rectangle lies inside the source bitmap.
#include <algorithm>
#include <cstddef>
#include <optional>

#include "jpeg/cjpeg.h"
#include "jpeg/encoder_state.h"
#include "jpeg/sampling.h"

namespace pictora::jpeg {
namespace {

// The memory context and DIB section of one call, released in the platform's order: the
// old bitmap put back, the section deleted, then the context.
class SurfaceContext {
 public:
  SurfaceContext() : dc_(gdi::CreateCompatibleDC(0)) {}
  ~SurfaceContext() {
    if (previous_ != 0) gdi::SelectObject(dc_, previous_);
    if (bitmap_ != 0) gdi::DeleteObject(bitmap_);
    if (dc_ != 0) gdi::DeleteDC(dc_);
  }
  SurfaceContext(const SurfaceContext&) = delete;
  SurfaceContext& operator=(const SurfaceContext&) = delete;

  gdi::HDC dc() const { return dc_; }
  // Makes and selects the section; false when it cannot be made.
  bool Create(CaptureSurface& surface) {
    gdi::BITMAPINFO256 info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = surface.width8;
    info.bmiHeader.biHeight = surface.height8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = gdi::BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<uint32_t>(surface.stride * surface.height8);
    void* bits = nullptr;
    bitmap_ = gdi::CreateDIBSection(dc_, info.info(), gdi::DIB_RGB_COLORS, &bits, 0, 0);
    if (bitmap_ == 0 || bits == nullptr) return false;
    surface.bits = static_cast<uint8_t*>(bits);
    previous_ = gdi::SelectObject(dc_, bitmap_);
    if (gdi::SetStretchBltMode(dc_, gdi::HALFTONE) == 0) {
      gdi::SetStretchBltMode(dc_, gdi::COLORONCOLOR);
    }
    return true;
  }

 private:
  gdi::HDC dc_;
  gdi::HBITMAP bitmap_ = 0;
  gdi::HGDIOBJ previous_ = 0;
};

// Whether the source rectangle lies wholly inside the bitmap of the source context. Then
// every captured pixel is drawn, and the planes can be captured strip by strip into a small
// surface; otherwise undrawn pixels keep what the one surface held before (zeros, or an
// earlier plane's pixels), and the whole-surface capture keeps exactly that.
bool SourceCoversRectangle(gdi::HDC hdc, int32_t width, int32_t height, int32_t left, int32_t top) {
  gdi::BITMAP bitmap{};
  const gdi::HGDIOBJ object = gdi::GetCurrentObject(hdc, gdi::OBJ_BITMAP);
  if (object == 0 || gdi::GetObjectA(object, sizeof bitmap, &bitmap) != sizeof bitmap) return false;
  const int64_t bitmap_height = bitmap.bmHeight < 0 ? -int64_t{bitmap.bmHeight} : bitmap.bmHeight;
  return left >= 0 && top >= 0 && int64_t{left} + width <= bitmap.bmWidth &&
         int64_t{top} + height <= bitmap_height;
}

// Plane rows captured into a strip surface at each call.
constexpr int32_t kStripRows = 32;

// The source's own pixels as the strip of plane rows [first, first + rows), when copying
// them would change nothing: a 24-bit source read at its own size, with no padding columns
// or rows to repeat. Then the rows are sampled where they lie, without the copy.
std::optional<StripView> SourceRowsAsStrip(const gdi::BitmapRows& source, const PlaneGeometry& p,
                                           int32_t width, int32_t height, int32_t src_left,
                                           int32_t src_top, int32_t first, int32_t rows) {
  if (source.top == nullptr || source.bits_per_pixel != 24 || p.width != width ||
      p.height != height || p.padded_width != p.width || first + rows > p.height) {
    return std::nullopt;
  }
  // Sampling reads memory row height8 - 1 - d for device row d; with height8 1 and the
  // stride negated that is source row d, counted from the rectangle's top row.
  StripView view;
  view.surface.bits = source.top + static_cast<ptrdiff_t>(src_top) * source.step + 3 * ptrdiff_t{src_left};
  view.surface.width8 = p.padded_width;
  view.surface.height8 = 1;
  view.surface.stride = -static_cast<int32_t>(source.step);
  view.device_row = first;
  return view;
}

}  // namespace

int32_t cJpeg::SampleHDC(gdi::HDC hdc, int32_t width, int32_t height, int32_t src_left,
                         int32_t src_top) {
  EncoderState& s = *state_;
  s.sample_precision = 8;
  s.height = height;
  s.width = width;
  // A picture without pixels (or a negative size, which would make a top-down surface)
  // has no planes to build.
  if (width <= 0 || height <= 0) return 1;
  SurfaceContext context;
  if (context.dc() == 0) return 1;
  CaptureSurface surface = CaptureSurfaceSize(width, height);
  const bool strips = SourceCoversRectangle(hdc, width, height, src_left, src_top);
  if (strips) surface.height8 = std::min(surface.height8, kStripRows);
  if (!context.Create(surface)) return 1;
  const gdi::HDC mem = context.dc();

  // Plane rows [first, first + rows) at device rows from `top` on (negative when the strip
  // starts below the plane's first row): the copy or stretch, clipped to the surface, then
  // the last column repeated into the padding, then the last (padded) row.
  auto capture = [&](const PlaneGeometry& p, int32_t first, int32_t rows, int32_t top) {
    if (p.width == width && p.height == height) {
      gdi::BitBlt(mem, 0, top, p.width, p.height, hdc, src_left, src_top, gdi::SRCCOPY);
    } else {
      gdi::StretchBlt(mem, 0, top, p.width, p.height, hdc, src_left, src_top, width, height,
                      gdi::SRCCOPY);
    }
    const int32_t start = top + first;
    const int32_t real_rows = std::min(rows, p.height - first);
    for (int32_t x = p.width; x < p.padded_width; ++x) {
      gdi::BitBlt(mem, x, start, 1, real_rows, mem, x - 1, start, gdi::SRCCOPY);
    }
    for (int32_t y = start + real_rows; y < start + rows; ++y) {
      gdi::BitBlt(mem, 0, y, p.padded_width, 1, mem, 0, y - 1, gdi::SRCCOPY);
    }
  };
  if (strips) {
    gdi::BitmapRows source;
    if (!gdi::GetBitmapRows(gdi::GetCurrentObject(hdc, gdi::OBJ_BITMAP), &source)) source = {};
    auto strip = [&](const PlaneGeometry& p, int32_t first, int32_t rows) {
      if (auto direct = SourceRowsAsStrip(source, p, width, height, src_left, src_top, first, rows)) {
        return *direct;
      }
      capture(p, first, rows, -first);
      return StripView{surface, 0};
    };
    SamplePlanesInStrips(s.set, s.quant, width, height, surface, strip, SelectedKernels());
  } else {
    auto whole = [&](const PlaneGeometry& p) {
      capture(p, 0, p.padded_height, surface.height8 - p.padded_height);
    };
    SamplePlanes(s.set, s.quant, width, height, surface, whole, SelectedKernels());
  }
  return 0;
}

}  // namespace pictora::jpeg
