// SampleHDC: captures the source rectangle through the drawing layer into a 24-bit
// surface, one capture per distinct padded plane size, and samples the planes from it.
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
  if (!context.Create(surface)) return 1;
  const gdi::HDC mem = context.dc();
  const int32_t height8 = surface.height8;

  auto capture = [&](const PlaneGeometry& p) {
    const int32_t top = height8 - p.padded_height;
    if (p.width == width && p.height == height) {
      gdi::BitBlt(mem, 0, top, p.width, p.height, hdc, src_left, src_top, gdi::SRCCOPY);
    } else {
      gdi::StretchBlt(mem, 0, top, p.width, p.height, hdc, src_left, src_top, width, height,
                      gdi::SRCCOPY);
    }
    // The padding repeats the last column, then the last (padded) row.
    for (int32_t x = p.width; x < p.padded_width; ++x) {
      gdi::BitBlt(mem, x, top, 1, p.height, mem, x - 1, top, gdi::SRCCOPY);
    }
    for (int32_t y = top + p.height; y < height8; ++y) {
      gdi::BitBlt(mem, 0, y, p.padded_width, 1, mem, 0, y - 1, gdi::SRCCOPY);
    }
  };
  SamplePlanes(s.set, s.quant, width, height, surface, capture, SelectedKernels());
  return 0;
}

}  // namespace pictora::jpeg
