// BlendHDC and BlendHDCMasked: the rectangles read out of their contexts as pixel words,
// blended in memory by the kernels, and the result written back in one transfer.
#include <algorithm>

#include "base/failure.h"
#include "watermark/blend_kernels.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

// A w x h 32-bit top-down bitmap in a memory context, released on every exit path. It
// starts with every word 0, so whatever a transfer into it cannot reach reads as 0.
class WordSurface {
 public:
  WordSurface(int32_t width, int32_t height) : width_(width), height_(height) {
    gdi::BITMAPINFO info{};
    info.bmiHeader = {sizeof(gdi::BITMAPINFOHEADER), width, -height, 1, 32, gdi::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = gdi::CreateDIBSection(0, &info, gdi::DIB_RGB_COLORS, &bits, 0, 0);
    words_ = static_cast<uint32_t*>(bits);
    dc_ = gdi::CreateCompatibleDC(0);
    if (bitmap_ != 0 && dc_ != 0) previous_ = gdi::SelectObject(dc_, bitmap_);
    if (previous_ == 0) {
      Release();
      throw Failure(FailureCode::kOutOfMemory);
    }
  }
  ~WordSurface() { Release(); }
  WordSurface(const WordSurface&) = delete;
  WordSurface& operator=(const WordSurface&) = delete;

  // The rectangle of `from` at (x, y) copied in; parts outside its bitmap stay 0.
  void ReadFrom(gdi::HDC from, int32_t x, int32_t y) {
    gdi::BitBlt(dc_, 0, 0, width_, height_, from, x, y, gdi::SRCCOPY);
  }
  void WriteTo(gdi::HDC to, int32_t x, int32_t y) const {
    gdi::BitBlt(to, x, y, width_, height_, dc_, 0, 0, gdi::SRCCOPY);
  }
  uint32_t* words() const { return words_; }
  size_t count() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

 private:
  void Release() {
    if (previous_ != 0) gdi::SelectObject(dc_, previous_);
    if (dc_ != 0) gdi::DeleteDC(dc_);
    if (bitmap_ != 0) gdi::DeleteObject(bitmap_);
    previous_ = dc_ = bitmap_ = 0;
  }

  int32_t width_, height_;
  gdi::HBITMAP bitmap_ = 0;
  gdi::HDC dc_ = 0;
  gdi::HGDIOBJ previous_ = 0;
  uint32_t* words_ = nullptr;
};

// The part of a w x h rectangle at (x, y) that lies inside the destination's bitmap, and
// where it starts inside the rectangle. Pixels outside are never written back, so they
// need not be read or blended either.
struct Overlap {
  int32_t x, y;          // in the destination
  int32_t dx, dy;        // offset inside the rectangle
  int32_t width, height;  // 0 when nothing overlaps
};

Overlap OverlapWithBitmap(gdi::HDC dest, int32_t x, int32_t y, int32_t w, int32_t h) {
  gdi::BITMAP bitmap{};
  if (gdi::GetObjectA(gdi::GetCurrentObject(dest, gdi::OBJ_BITMAP), sizeof bitmap, &bitmap) !=
      sizeof bitmap) {
    return {};
  }
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + w, bitmap.bmWidth);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + h, bitmap.bmHeight);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left - x),
          static_cast<int32_t>(top - y), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

// The source's coordinate for an offset inside the rectangle; one that leaves 32 bits
// lies outside any bitmap, where the source reads as 0.
int32_t Shifted(int32_t origin, int32_t offset) {
  const int64_t at = int64_t{origin} + offset;
  return at > INT32_MAX ? INT32_MAX : static_cast<int32_t>(at);
}

template <typename BlendWords>
void BlendOverlap(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                  gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight,
                  BlendWords&& blend_words) {
  if (weight == 0 || w <= 0 || h <= 0) return;
  const Overlap o = OverlapWithBitmap(dest, dest_x, dest_y, w, h);
  if (o.width == 0) return;
  WordSurface d(o.width, o.height), s(o.width, o.height);
  d.ReadFrom(dest, o.x, o.y);
  s.ReadFrom(source, Shifted(src_x, o.dx), Shifted(src_y, o.dy));
  blend_words(d, s, o);
  d.WriteTo(dest, o.x, o.y);
}

}  // namespace

void BlendHDC(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
              gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key) {
  BlendOverlap(dest, dest_x, dest_y, w, h, source, src_x, src_y, weight,
               [&](WordSurface& d, const WordSurface& s, const Overlap&) {
                 SelectedBlendKernels().blend(d.words(), s.words(), d.count(), weight, key);
               });
}

void BlendHDCMasked(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                    gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key,
                    gdi::HDC mask) {
  BlendOverlap(dest, dest_x, dest_y, w, h, source, src_x, src_y, weight,
               [&](WordSurface& d, const WordSurface& s, const Overlap& o) {
                 WordSurface m(o.width, o.height);
                 m.ReadFrom(mask, o.dx, o.dy);
                 SelectedBlendKernels().blend_masked(d.words(), s.words(), m.words(), d.count(),
                                                     weight, key);
               });
}

}  // namespace pictora::watermark
