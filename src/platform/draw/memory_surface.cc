// MemorySurface and MakeBitmapHeader: the memory context with a selected bitmap that the
// layer's callers make for themselves, and the header they describe a bitmap with.
#include <cstdlib>
#include <utility>

#include "base/numeric.h"
#include "platform/gdi.h"

namespace pictora::gdi {

BITMAPINFOHEADER MakeBitmapHeader(int32_t width, int32_t height, uint16_t bit_count) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bit_count;
  header.biCompression = BI_RGB;
  const uint32_t row_bytes =
      width > 0 ? PaddedRowBytes(static_cast<uint32_t>(width), bit_count) : 0;
  const uint64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
  const uint64_t image = uint64_t{row_bytes} * rows;
  header.biSizeImage = image <= UINT32_MAX ? static_cast<uint32_t>(image) : 0;
  return header;
}

// `dc` is the caller's context, or (owns_dc) the one to make compatible with.
MemorySurface::MemorySurface(HDC dc, bool owns_dc, HBITMAP bitmap, bool owns_bitmap)
    : bitmap_(bitmap), owns_dc_(owns_dc), owns_bitmap_(owns_bitmap) {
  if (bitmap_ == 0) return;
  dc_ = owns_dc ? CreateCompatibleDC(dc) : dc;
  if (dc_ != 0) previous_ = SelectObject(dc_, bitmap_);
}

MemorySurface MemorySurface::Create(int32_t width, int32_t height, uint16_t bit_count) {
  BITMAPINFO256 info{};
  info.bmiHeader = MakeBitmapHeader(width, height, bit_count);
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(0, info.info(), DIB_RGB_COLORS, &bits, 0, 0);
  return MemorySurface(0, true, bitmap, true);
}

MemorySurface MemorySurface::CreateCompatible(HDC compatible, int32_t width, int32_t height) {
  return MemorySurface(compatible, true, CreateCompatibleBitmap(compatible, width, height), true);
}

MemorySurface MemorySurface::Wrap(HBITMAP bitmap, HDC compatible) {
  return MemorySurface(compatible, true, bitmap, false);
}

MemorySurface MemorySurface::Adopt(HBITMAP bitmap) { return MemorySurface(0, true, bitmap, true); }

MemorySurface MemorySurface::AdoptInto(HDC hdc, HBITMAP bitmap) {
  return MemorySurface(hdc, false, bitmap, true);
}

MemorySurface::MemorySurface(MemorySurface&& other) noexcept
    : dc_(std::exchange(other.dc_, 0)),
      bitmap_(std::exchange(other.bitmap_, 0)),
      previous_(std::exchange(other.previous_, 0)),
      owns_dc_(std::exchange(other.owns_dc_, false)),
      owns_bitmap_(std::exchange(other.owns_bitmap_, false)) {}

MemorySurface& MemorySurface::operator=(MemorySurface&& other) noexcept {
  if (this != &other) {
    Release();
    dc_ = std::exchange(other.dc_, 0);
    bitmap_ = std::exchange(other.bitmap_, 0);
    previous_ = std::exchange(other.previous_, 0);
    owns_dc_ = std::exchange(other.owns_dc_, false);
    owns_bitmap_ = std::exchange(other.owns_bitmap_, false);
  }
  return *this;
}

MemorySurface::~MemorySurface() { Release(); }

// The platform's order: the old bitmap back into the context, the bitmap deleted (it is no
// longer selected, so the deletion succeeds), then the context.
void MemorySurface::Release() {
  if (previous_ != 0) SelectObject(dc_, previous_);
  if (owns_bitmap_ && bitmap_ != 0) DeleteObject(bitmap_);
  if (owns_dc_ && dc_ != 0) DeleteDC(dc_);
  dc_ = 0, bitmap_ = 0, previous_ = 0, owns_dc_ = false, owns_bitmap_ = false;
}

PixelAccess MemorySurface::Read() const {
  return ok() ? PixelAccess::Read(bitmap_) : PixelAccess();
}

PixelAccess MemorySurface::Write() const {
  return ok() ? PixelAccess::Write(bitmap_) : PixelAccess();
}

}  // namespace pictora::gdi
