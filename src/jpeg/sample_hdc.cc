// SampleHDC: captures the source rectangle through the drawing layer into a 24-bit
// surface, one capture per distinct padded plane size, and samples the planes from it;
// strip by strip into a small surface when the rectangle lies inside the source bitmap.
// Also the capture surface and the padding that SampleRows shares.
#include <algorithm>
#include <cstddef>
#include <optional>

#include "jpeg/capture_strip.h"
#include "jpeg/cjpeg.h"
#include "jpeg/encoder_state.h"
#include "jpeg/sampling.h"

namespace pictora::jpeg {
namespace {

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

// The source's own pixels as the strip of plane rows [first, first + rows), when copying
// them would change nothing: a 24-bit source read at its own size, with no padding columns
// or rows to repeat. Then the rows are sampled where they lie, without the copy.
std::optional<pixels::ConstPixelView> SourceRowsAsStrip(const pixels::ConstPixelView& source,
                                                        const PlaneGeometry& p, int32_t width,
                                                        int32_t height, int32_t src_left,
                                                        int32_t src_top, int32_t first,
                                                        int32_t rows) {
  if (source.empty() || source.format != pixels::PixelFormat::kBgr24 || p.width != width ||
      p.height != height || p.padded_width != p.width || first + rows > p.height) {
    return std::nullopt;
  }
  const pixels::ConstPixelView strip = source.Sub(src_left, src_top + first, p.padded_width, rows);
  if (strip.width != p.padded_width || strip.height != rows) return std::nullopt;
  return strip;
}

}  // namespace

bool StartSampling(EncoderState& s, int32_t width, int32_t height) {
  s.sample_precision = 8;
  s.height = height;
  s.width = width;
  return width > 0 && height > 0 && width <= kMaxStreamSide && height <= kMaxStreamSide;
}

gdi::MemorySurface MakeCaptureSurface(const CaptureSize& size) {
  gdi::MemorySurface surface = gdi::MemorySurface::Create(size.width8, size.height8, 24);
  if (surface.ok()) gdi::SetStretchBltMode(surface.hdc(), gdi::HALFTONE);
  return surface;
}

void PadCapturedRows(gdi::HDC mem, const PlaneGeometry& p, int32_t first, int32_t rows,
                     int32_t top) {
  const int32_t start = top + first;
  const int32_t real_rows = std::min(rows, p.height - first);
  for (int32_t x = p.width; x < p.padded_width; ++x) {
    gdi::BitBlt(mem, x, start, 1, real_rows, mem, x - 1, start, gdi::SRCCOPY);
  }
  for (int32_t y = start + real_rows; y < start + rows; ++y) {
    gdi::BitBlt(mem, 0, y, p.padded_width, 1, mem, 0, y - 1, gdi::SRCCOPY);
  }
}

int32_t cJpeg::SampleHDC(gdi::HDC hdc, int32_t width, int32_t height, int32_t src_left,
                         int32_t src_top) {
  EncoderState& s = *state_;
  if (!StartSampling(s, width, height)) return 1;
  CaptureSize size = CaptureSurfaceSize(width, height);
  const bool strips = SourceCoversRectangle(hdc, width, height, src_left, src_top);
  if (strips) size.height8 = std::min(size.height8, kStripRows);
  const gdi::MemorySurface surface = MakeCaptureSurface(size);
  // The capture surface, written and sampled, and the source's bitmap, read, are locked
  // together for the whole call: every transfer below then takes the locks as this
  // thread's own, and no other thread writes the source while its rows are sampled.
  // Only the strips read the source's rows directly; the whole-surface capture leaves a
  // deferred source to its transfers (which may decode it reduced).
  const auto [surface_pixels, source_pixels] = gdi::PixelAccess::WriteAndRead(
      surface.bitmap(), gdi::GetCurrentObject(hdc, gdi::OBJ_BITMAP),
      strips ? gdi::PixelAccess::Mode::kRead : gdi::PixelAccess::Mode::kLock);
  const pixels::PixelView surface_view = surface_pixels.writable();
  if (surface_view.empty()) return 1;
  const gdi::HDC mem = surface.hdc();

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
    PadCapturedRows(mem, p, first, rows, top);
  };
  if (strips) {
    // The source's rows are only read: a canvas still sharing its picture's pixels is
    // sampled where they lie.
    const pixels::ConstPixelView& source = source_pixels.view();
    auto strip = [&](const PlaneGeometry& p, int32_t first,
                     int32_t rows) -> pixels::ConstPixelView {
      if (auto direct =
              SourceRowsAsStrip(source, p, width, height, src_left, src_top, first, rows)) {
        return *direct;
      }
      capture(p, first, rows, -first);
      return surface_view;
    };
    SamplePlanesInStrips(s.set, s.quant, width, height, size.height8, strip, SelectedKernels());
  } else {
    auto whole = [&](const PlaneGeometry& p) {
      capture(p, 0, p.padded_height, size.height8 - p.padded_height);
    };
    SamplePlanes(s.set, s.quant, width, height, surface_view, whole, SelectedKernels());
  }
  return 0;
}

}  // namespace pictora::jpeg
