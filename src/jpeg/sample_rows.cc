// SampleRows: the planes of a picture whose rows arrive from the top, sampled through a
// window of rows that slides down the picture. Each strip of plane rows is drawn from the
// window exactly as SampleHDC draws it from a bitmap of the whole picture (a copy, an exact
// halving of the rows it covers, or the whole-picture stretch clipped to the window), so
// the planes are the same.
#include <algorithm>
#include <cstring>
#include <vector>

#include "jpeg/capture_strip.h"
#include "jpeg/cjpeg.h"
#include "jpeg/encoder_state.h"
#include "jpeg/sampling.h"

namespace pictora::jpeg {
namespace {

struct RowsUnreadable {};

// Picture rows a strip of plane rows reads: [lo, hi), with a row of margin on each side
// for the stretched planes (the area rule reads rows floor(t * n / m) up to
// ceil((t + 1) * n / m) - 1 for target row t).
struct RowRange {
  int32_t lo, hi;
};
RowRange RowsRead(const PlaneGeometry& p, int32_t height, int32_t first, int32_t rows) {
  const int32_t end = std::min(first + rows, p.height);
  if (p.height == height) return {std::min(first, height - 1), std::max(end, first + 1)};
  const int64_t n = height, m = p.height;
  const auto lo = static_cast<int32_t>(std::max<int64_t>(first * n / m - 1, 0));
  const auto hi = static_cast<int32_t>(std::min<int64_t>((end * n + m - 1) / m + 1, n));
  return {lo, hi};
}

// One distinct plane size and the next of its rows to be captured.
struct PlaneProgress {
  PlaneGeometry plane;
  int32_t next_row = 0;
};

// The window: picture rows [base, base + filled) in the rows of a 24-bit bitmap of the
// picture's width, read from `read` as strips need them.
class RowWindow {
 public:
  RowWindow(int32_t width, int32_t height, int32_t capacity, const cJpeg::RowSource& read)
      : width_(width), height_(height), read_(read) {
    Resize(capacity);
  }

  bool ok() const { return access_.ok(); }
  gdi::HDC hdc() const { return surface_.hdc(); }
  int32_t base() const { return base_; }
  const pixels::PixelView& view() const { return access_.writable(); }

  // Makes rows [need.lo, need.hi) present; rows below `keep_from` may go. Rows are read
  // in order, as many at a time as the window has room for: fewer, larger reads and slides.
  void Hold(RowRange need, int32_t keep_from) {
    while (need.hi > base_ + filled_) {
      const int32_t capacity = view().height;
      if (filled_ == capacity) {
        const int32_t drop = std::min(keep_from - base_, filled_);
        if (drop > 0) {
          Slide(drop);
        } else {
          Resize(std::min(height_, 2 * capacity));
        }
      }
      const int32_t count = std::min(height_ - (base_ + filled_), view().height - filled_);
      if (!read_(view().Sub(0, filled_, width_, count))) throw RowsUnreadable{};
      filled_ += count;
    }
  }

 private:
  // Drops the first `drop` rows (at most those filled), moving the others up.
  void Slide(int32_t drop) {
    const int32_t kept = filled_ - drop;
    if (kept > 0) {
      // Rows drop .. filled - 1 are one block of memory, and move as one.
      const pixels::PixelView& v = view();
      const bool up = v.stride < 0;
      const auto row_bytes = static_cast<size_t>(up ? -v.stride : v.stride);
      std::memmove(up ? v.Row(kept - 1) : v.Row(0), up ? v.Row(filled_ - 1) : v.Row(drop),
                   row_bytes * static_cast<size_t>(kept));
    }
    base_ += drop;
    filled_ = kept;
  }

  // A bitmap of `capacity` rows holding the rows this one held.
  void Resize(int32_t capacity) {
    gdi::MemorySurface grown = gdi::MemorySurface::Create(width_, capacity, 24);
    gdi::PixelAccess access = grown.Write();
    if (!access.ok()) throw std::bad_alloc();
    for (int32_t y = 0; y < filled_; ++y) {
      std::memcpy(access.writable().Row(y), view().Row(y), view().RowBytes());
    }
    access_ = std::move(access);
    surface_ = std::move(grown);
  }

  int32_t width_, height_;
  const cJpeg::RowSource& read_;
  gdi::MemorySurface surface_;
  gdi::PixelAccess access_;  // the window's rows, written to and sampled from
  int32_t base_ = 0;
  int32_t filled_ = 0;
};

}  // namespace

int32_t cJpeg::SampleRows(int32_t width, int32_t height, const RowSource& read) {
  EncoderState& s = *state_;
  if (!StartSampling(s, width, height)) return 1;
  CaptureSize size = CaptureSurfaceSize(width, height);
  size.height8 = std::min(size.height8, kStripRows);
  const gdi::MemorySurface strip = MakeCaptureSurface(size);
  const gdi::PixelAccess strip_pixels = strip.Write();
  if (!strip_pixels.ok()) return 1;

  // Each distinct plane size, and the most picture rows one of its strips reads.
  std::vector<PlaneProgress> planes;
  int32_t span = 1;
  for (const Component& c : s.set.components) {
    const PlaneGeometry p = PlaneGeometryOf(c, s.set.max_h, s.set.max_v, width, height);
    const bool seen = std::any_of(planes.begin(), planes.end(), [&](const PlaneProgress& q) {
      return q.plane.padded_width == p.padded_width && q.plane.padded_height == p.padded_height;
    });
    if (seen) continue;
    planes.push_back({p, 0});
    const RowRange r = RowsRead(p, height, 0, kStripRows);
    span = std::max(span, r.hi - r.lo);
  }
  // The strips of the planes keep level, so the window holds the rows of one strip of the
  // plane that reads most and one strip more; it grows if ever that is not enough.
  RowWindow window(width, height, std::min(height, span + kStripRows), read);
  if (!window.ok()) return 1;

  const pixels::ConstPixelView& strip_view = strip_pixels.view();
  const gdi::HDC mem = strip.hdc();
  auto capture = [&](const PlaneGeometry& p, int32_t first,
                     int32_t rows) -> pixels::ConstPixelView {
    const RowRange need = RowsRead(p, height, first, rows);
    int32_t keep_from = need.lo;
    for (PlaneProgress& q : planes) {
      if (q.plane.padded_width == p.padded_width && q.plane.padded_height == p.padded_height) {
        q.next_row = first + rows;
      } else if (q.next_row < q.plane.padded_height) {
        keep_from = std::min(keep_from, RowsRead(q.plane, height, q.next_row, kStripRows).lo);
      }
    }
    window.Hold(need, keep_from);
    const int32_t base = window.base();
    const int32_t real = std::min(rows, p.height - first);
    if (p.width == width && p.height == height) {
      // The window's own rows, where nothing needs padding.
      if (p.padded_width == width && first + rows <= height) {
        return window.view().Sub(0, first - base, width, rows);
      }
      gdi::BitBlt(mem, 0, 0, width, real, window.hdc(), 0, first - base, gdi::SRCCOPY);
    } else if (int64_t{width} == 2 * int64_t{p.width} && int64_t{height} == 2 * int64_t{p.height}) {
      // An exact halving: each plane row averages its own two picture rows.
      gdi::StretchBlt(mem, 0, 0, p.width, real, window.hdc(), 0, 2 * first - base, width, 2 * real,
                      gdi::SRCCOPY);
    } else {
      gdi::StretchBlt(mem, 0, -first, p.width, p.height, window.hdc(), 0, -base, width, height,
                      gdi::SRCCOPY);
    }
    PadCapturedRows(mem, p, first, rows, -first);
    return strip_view;
  };
  try {
    SamplePlanesInStrips(s.set, s.quant, width, height, size.height8, capture, SelectedKernels());
  } catch (const RowsUnreadable&) {
    return 2;
  }
  return 0;
}

}  // namespace pictora::jpeg
