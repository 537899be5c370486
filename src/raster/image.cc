// cImage: the bitmap, its creation and the members that fill it from other contexts.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "platform/bitmap_pixels.h"
#include "raster/raster.h"

namespace pictora::raster {
namespace {

// Entry i of the 2^bits-entry grey ramp: i * 255 / n rounded, n = 2^bits - 1.
void WriteGreyTable(gdi::RGBQUAD* table, uint16_t bits) {
  const int32_t n = (1 << bits) - 1;
  for (int32_t i = 0; i <= n; ++i) {
    const auto level = static_cast<uint8_t>(RoundToInt32(i * 255.0 / n));
    table[i].rgbBlue = table[i].rgbGreen = table[i].rgbRed = level;
  }
}

// The first byte of a view's memory, where a DIB's rows start in either row order.
uint8_t* LowestRow(const pixels::PixelView& view) {
  return view.stride < 0 ? view.Row(view.height - 1) : view.top;
}

int16_t DepthForColourCount(uint32_t entries) {
  if (entries >= 1 && entries <= 2) return 1;
  if (entries >= 3 && entries <= 16) return 4;
  if (entries >= 17 && entries <= 256) return 8;
  return 24;
}

}  // namespace

uint32_t cImage::DIBitsPtr() const { return gdi::PixelToken(surface_.bitmap()); }

int32_t cImage::BytesPerScanLine() const {
  const int32_t w = Width();
  switch (BitCount()) {
    case 1:
      return CheckedAdd(CheckedSub(w, 1) / 8, 4) & -4;
    case 4:
      return CheckedAdd(CheckedSub(w, 1) / 2, 4) & -4;
    case 8:
      return CheckedAdd(w, 3) & -4;
    default:
      return CheckedAdd(CheckedMul(3, w), 3) & -4;
  }
}

// Releases the bitmap and its context; the header stays, so Width, Height and BitCount
// keep reading the last values written.
void cImage::DestroyDib() { surface_ = gdi::MemorySurface(); }

bool cImage::Create(int32_t width, int32_t height, int16_t bit_count) {
  DestroyDib();
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 24) return false;
  gdi::BITMAPINFOHEADER& header = info_.bmiHeader;
  header = gdi::MakeBitmapHeader(width, height, static_cast<uint16_t>(bit_count));
  header.biSizeImage = static_cast<uint32_t>(CheckedMul(height, BytesPerScanLine()));
  if (bit_count != 24) WriteGreyTable(info_.bmiColors, header.biBitCount);
  void* bits = nullptr;
  const gdi::HBITMAP bitmap =
      gdi::CreateDIBSection(0, info_.info(), gdi::DIB_RGB_COLORS, &bits, 0, 0);
  if (bitmap == 0) return false;
  surface_ = gdi::MemorySurface::Adopt(bitmap);
  return surface_.ok();
}

bool cImage::CopyStdPicture(gdi::HBITMAP picture_bitmap, int16_t& bit_count) {
  gdi::BITMAP bm{};
  if (gdi::GetObjectA(picture_bitmap, sizeof bm, &bm) != sizeof bm) bm = {};
  const bool own_depth = bit_count == 0;
  if (own_depth) bit_count = bm.bmBitsPixel == 16 ? 24 : static_cast<int16_t>(bm.bmBitsPixel);
  if (!Create(bm.bmWidth, bm.bmHeight, bit_count)) return false;

  // The picture's bitmap in a memory context like the desktop's (24 bits) or the display's.
  const gdi::HWND desktop = gdi::GetDesktopWindow();
  const gdi::HDC reference =
      bit_count == 24 ? gdi::GetDC(desktop) : gdi::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (reference == 0) return false;
  const gdi::MemorySurface picture = gdi::MemorySurface::Wrap(picture_bitmap, reference);
  bit_count == 24 ? gdi::ReleaseDC(desktop, reference) : gdi::DeleteDC(reference);
  // A bitmap that cannot be selected (held by another context, as while another thread
  // copies the same picture) leaves nothing to copy: no copy, rather than a black one.
  if (!picture.ok()) {
    DestroyDib();
    return false;
  }

  // This bitmap, written, and the picture's, read, locked together for the copy; the
  // transfers below take the locks again as this thread's own.
  const auto [own, picture_pixels] = gdi::PixelAccess::WriteAndRead(
      surface_.bitmap(), picture_bitmap, gdi::PixelAccess::Mode::kLock);
  bool copied;
  if (bit_count == 24) {
    copied = gdi::StretchBlt(hdc(), 0, 0, bm.bmWidth, bm.bmHeight, picture.hdc(), 0, 0, Width(),
                             Height(), gdi::SRCCOPY) != 0;
  } else {
    if (own_depth) {
      const uint32_t read = gdi::GetDIBColorTable(picture.hdc(), 0, 1u << BitCount(), scratch_);
      if (read > 0) gdi::SetDIBColorTable(hdc(), 0, read, scratch_);
    }
    copied = own.ok() &&
             gdi::GetDIBits(picture.hdc(), picture_bitmap, 0, static_cast<uint32_t>(bm.bmHeight),
                            LowestRow(own.writable()), info_.info(), gdi::DIB_RGB_COLORS) > 0;
  }
  // A picture whose pixels could not be decoded (cut short, corrupt) or made is no
  // picture: the copy holds none of the black or partly decoded rows it would show.
  if (!copied && gdi::PixelsFailureOf(picture_bitmap) != gdi::PixelsFailure::kNone) {
    DestroyDib();
    return false;
  }
  return true;
}

bool cImage::CopyHDC(gdi::HDC src, int32_t width, int32_t height, int16_t bit_count,
                     int32_t src_left, int32_t src_top) {
  uint32_t entries = 0;
  if (bit_count == 0) {
    entries = gdi::GetDIBColorTable(src, 0, 256, scratch_);
    bit_count = DepthForColourCount(entries);
  }
  if (!Create(width, height, bit_count)) return false;
  if (entries > 0) gdi::SetDIBColorTable(hdc(), 0, entries, scratch_);
  gdi::BitBlt(hdc(), 0, 0, width, height, src, src_left, src_top, gdi::SRCCOPY);
  return true;
}

bool cImage::CopyPalletHDC(gdi::HDC src) {
  // 2^BitCount entries asked for; no table holds more than 256, the scratch table's size.
  const int32_t wanted = RoundToInt32(std::pow(2.0, BitCount()));
  const auto count = static_cast<uint32_t>(std::clamp(wanted, 0, 256));
  const uint32_t read = gdi::GetDIBColorTable(src, 0, count, scratch_);
  if (read == 0) return false;
  return gdi::SetDIBColorTable(hdc(), 0, read, scratch_) == read;
}

void cImage::PaintHDC(gdi::HDC dst, int32_t dest_left, int32_t dest_top, uint32_t rop) const {
  gdi::BitBlt(dst, dest_left, dest_top, Width(), Height(), hdc(), 0, 0, rop);
}

}  // namespace pictora::raster
