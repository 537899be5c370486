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

}  // namespace

void ColorKeyMask(gdi::HDC dest_dc, int32_t width, int32_t height, gdi::HDC src_dc, uint32_t key) {
  // Without the copy of the area (a bad size or context) there is nothing to mask.
  const gdi::MemorySurface copy = gdi::MemorySurface::CreateCompatible(dest_dc, width, height);
  if (!copy.ok()) return;
  gdi::BitBlt(copy.hdc(), 0, 0, width, height, src_dc, 0, 0, gdi::SRCCOPY);

  gdi::BITMAPINFO info{};
  info.bmiHeader = gdi::MakeBitmapHeader(width, height, 32);  // bottom-up pixel words
  std::vector<uint32_t> words(
      CheckedSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  const auto rows = static_cast<uint32_t>(height);
  gdi::GetDIBits(copy.hdc(), copy.bitmap(), 0, rows, words.data(), &info, gdi::DIB_RGB_COLORS);
  MaskWords(words.data(), words.size(), key);
  gdi::SetDIBitsToDevice(dest_dc, 0, 0, static_cast<uint32_t>(width), rows, 0, 0, 0, rows,
                         words.data(), &info, gdi::DIB_RGB_COLORS);
}

}  // namespace pictora::raster
