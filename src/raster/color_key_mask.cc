// The black-and-white mask of one colour that DebugInfo saves.
#include <vector>

#include "base/numeric.h"
#include "raster/raster.h"

namespace pictora::raster {
namespace {

// Pixel words 0x00RRGGBB: 0 (black) where the colour equals key, 0xFFFFFF (white) elsewhere.
void MaskWords(uint32_t* words, size_t count, uint32_t key) {
  for (size_t k = 0; k < count; ++k) words[k] = (words[k] & 0xFFFFFF) == key ? 0 : 0xFFFFFF;
}

gdi::BITMAPINFO Header32(int32_t width, int32_t height) {
  gdi::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(gdi::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = gdi::BI_RGB;
  return info;
}

// The copy of the source area that the mask is read from; released however the mask ends.
struct ScratchBitmap {
  gdi::HDC dc = 0;
  gdi::HBITMAP bitmap = 0;
  gdi::HGDIOBJ previous = 0;
  ~ScratchBitmap() {
    if (previous != 0) gdi::SelectObject(dc, previous);
    if (bitmap != 0) gdi::DeleteObject(bitmap);
    if (dc != 0) gdi::DeleteDC(dc);
  }
};

}  // namespace

void ColorKeyMask(gdi::HDC dest_dc, int32_t width, int32_t height, gdi::HDC src_dc, uint32_t key) {
  ScratchBitmap scratch;
  scratch.dc = gdi::CreateCompatibleDC(src_dc);
  scratch.bitmap = gdi::CreateCompatibleBitmap(dest_dc, width, height);
  // Without the copy (a bad size or context) there is nothing to mask.
  if (scratch.dc == 0 || scratch.bitmap == 0) return;
  scratch.previous = gdi::SelectObject(scratch.dc, scratch.bitmap);
  gdi::BitBlt(scratch.dc, 0, 0, width, height, src_dc, 0, 0, gdi::SRCCOPY);

  const gdi::BITMAPINFO info = Header32(width, height);
  std::vector<uint32_t> words(CheckedSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  gdi::GetDIBits(scratch.dc, scratch.bitmap, 0, static_cast<uint32_t>(height), words.data(),
                 const_cast<gdi::BITMAPINFO*>(&info), gdi::DIB_RGB_COLORS);
  MaskWords(words.data(), words.size(), key);
  gdi::SetDIBitsToDevice(dest_dc, 0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                         0, 0, 0, static_cast<uint32_t>(height), words.data(), &info,
                         gdi::DIB_RGB_COLORS);
}

}  // namespace pictora::raster
