// cImage: the bitmap, its creation and the members that fill it from other contexts.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "raster/raster.h"

namespace pictora::raster {
namespace {

// A context for paletted bitmaps comes from the display, as the platform makes them.
gdi::HDC NewDisplayCompatibleDC() {
  const gdi::HDC display = gdi::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  const gdi::HDC hdc = gdi::CreateCompatibleDC(display);
  gdi::DeleteDC(display);
  return hdc;
}

// Entry i of the 2^bits-entry grey ramp: i * 255 / n rounded, n = 2^bits - 1.
void WriteGreyTable(gdi::RGBQUAD* table, uint16_t bits) {
  const int32_t n = (1 << bits) - 1;
  for (int32_t i = 0; i <= n; ++i) {
    const auto level = static_cast<uint8_t>(RoundToInt32(i * 255.0 / n));
    table[i].rgbBlue = table[i].rgbGreen = table[i].rgbRed = level;
  }
}

int16_t DepthForColourCount(uint32_t entries) {
  if (entries >= 1 && entries <= 2) return 1;
  if (entries >= 3 && entries <= 16) return 4;
  if (entries >= 17 && entries <= 256) return 8;
  return 24;
}

}  // namespace

uint32_t cImage::DIBitsPtr() const { return hdc_ != 0 ? gdi::PixelToken(bitmap_) : 0; }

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

void cImage::DestroyDib() {
  if (hdc_ != 0) {
    if (bitmap_ != 0) {
      gdi::SelectObject(hdc_, previous_);
      gdi::DeleteObject(bitmap_);
    }
    gdi::DeleteDC(hdc_);
  }
  hdc_ = 0;
  bitmap_ = 0;
  previous_ = 0;
}

bool cImage::Create(int32_t width, int32_t height, int16_t bit_count) {
  DestroyDib();
  if (bit_count == 1 || bit_count == 4 || bit_count == 8) {
    hdc_ = NewDisplayCompatibleDC();
  } else if (bit_count == 24) {
    hdc_ = gdi::CreateCompatibleDC(0);
  }
  if (hdc_ == 0) return false;
  gdi::BITMAPINFOHEADER& header = info_.bmiHeader;
  header.biSize = sizeof(gdi::BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<uint16_t>(bit_count);
  header.biCompression = gdi::BI_RGB;
  header.biSizeImage = static_cast<uint32_t>(CheckedMul(height, BytesPerScanLine()));
  if (bit_count != 24) WriteGreyTable(info_.bmiColors, header.biBitCount);
  void* bits = nullptr;
  bitmap_ = gdi::CreateDIBSection(hdc_, info_.info(), gdi::DIB_RGB_COLORS, &bits, 0, 0);
  if (bitmap_ == 0) {
    gdi::DeleteDC(hdc_);
    hdc_ = 0;
    return false;
  }
  previous_ = gdi::SelectObject(hdc_, bitmap_);
  return true;
}

bool cImage::CopyStdPicture(gdi::HBITMAP picture_bitmap, int16_t& bit_count) {
  gdi::BITMAP bm{};
  if (gdi::GetObjectA(picture_bitmap, sizeof bm, &bm) != sizeof bm) bm = {};
  const bool own_depth = bit_count == 0;
  if (own_depth) bit_count = bm.bmBitsPixel == 16 ? 24 : static_cast<int16_t>(bm.bmBitsPixel);
  if (!Create(bm.bmWidth, bm.bmHeight, bit_count)) return false;

  // A memory context like the reference context of the depth: the desktop's for 24 bits.
  gdi::HDC memory = 0;
  if (bit_count == 24) {
    const gdi::HWND desktop = gdi::GetDesktopWindow();
    const gdi::HDC reference = gdi::GetDC(desktop);
    if (reference == 0) return false;
    memory = gdi::CreateCompatibleDC(reference);
    gdi::ReleaseDC(desktop, reference);
  } else {
    memory = NewDisplayCompatibleDC();
  }
  if (memory == 0) return false;

  const gdi::HGDIOBJ held = gdi::SelectObject(memory, picture_bitmap);
  if (bit_count == 24) {
    gdi::StretchBlt(hdc_, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, Width(), Height(),
                    gdi::SRCCOPY);
  } else {
    if (own_depth) {
      const uint32_t read = gdi::GetDIBColorTable(memory, 0, 1u << BitCount(), scratch_);
      if (read > 0) gdi::SetDIBColorTable(hdc_, 0, read, scratch_);
    }
    gdi::GetDIBits(memory, picture_bitmap, 0, static_cast<uint32_t>(bm.bmHeight),
                   gdi::BitmapBits(bitmap_), info_.info(), gdi::DIB_RGB_COLORS);
  }
  if (held != 0) gdi::SelectObject(memory, held);
  gdi::DeleteDC(memory);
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
  if (entries > 0) gdi::SetDIBColorTable(hdc_, 0, entries, scratch_);
  gdi::BitBlt(hdc_, 0, 0, width, height, src, src_left, src_top, gdi::SRCCOPY);
  return true;
}

bool cImage::CopyPalletHDC(gdi::HDC src) {
  // 2^BitCount entries asked for; no table holds more than 256, the scratch table's size.
  const int32_t wanted = RoundToInt32(std::pow(2.0, BitCount()));
  const auto count = static_cast<uint32_t>(std::clamp(wanted, 0, 256));
  const uint32_t read = gdi::GetDIBColorTable(src, 0, count, scratch_);
  if (read == 0) return false;
  return gdi::SetDIBColorTable(hdc_, 0, read, scratch_) == read;
}

void cImage::PaintHDC(gdi::HDC dst, int32_t dest_left, int32_t dest_top, uint32_t rop) const {
  gdi::BitBlt(dst, dest_left, dest_top, Width(), Height(), hdc_, 0, 0, rop);
}

}  // namespace pictora::raster
