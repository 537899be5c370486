// Contexts, selection, object descriptions and the screen.
#include <cstring>

#include "platform/draw/bitmap.h"
#include "platform/draw/objects.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {
constexpr HWND kDesktopWindow = 0x00010010;  // the one window there is
constexpr uint32_t OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_FONT = 6;
}  // namespace

// The screen: 96 dots per inch both ways (15 twips per pixel), 32 bits per pixel.
int32_t GetDeviceCaps(HDC /*hdc*/, int32_t index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case HORZRES:
      return 1920;
    case VERTRES:
      return 1080;
    default:
      return 0;
  }
}

int32_t ScreenTwipsPerPixelX() { return 1440 / GetDeviceCaps(0, LOGPIXELSX); }
int32_t ScreenTwipsPerPixelY() { return 1440 / GetDeviceCaps(0, LOGPIXELSY); }

HDC CreateCompatibleDC(HDC hdc) {
  if (hdc != 0 && !ReadContext(hdc)) return 0;
  return NewContext(true);
}

HDC CreateDCA(const char* driver, const char* /*device*/, const char* /*output*/,
              const void* /*init*/) {
  if (driver == nullptr || std::strcmp(driver, "DISPLAY") != 0) return 0;
  return NewContext(false);
}

BOOL DeleteDC(HDC hdc) { return RemoveContext(hdc) ? TRUE : FALSE; }

HWND GetDesktopWindow() { return kDesktopWindow; }

HDC GetDC(HWND window) {
  if (window != 0 && window != kDesktopWindow) return 0;
  return NewContext(false);
}

int32_t ReleaseDC(HWND window, HDC hdc) {
  if (window != 0 && window != kDesktopWindow) return 0;
  std::optional<DcState> state = ReadContext(hdc);
  if (!state || state->dc->memory) return 0;  // only a context that GetDC handed out
  return RemoveContext(hdc) ? 1 : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) { return SelectIntoContext(hdc, object); }

BOOL DeleteObject(HGDIOBJ object) { return RemoveObject(object) ? TRUE : FALSE; }
BOOL DeleteObjectWhenUnselected(HGDIOBJ object) {
  return RemoveObjectWhenUnselected(object) ? TRUE : FALSE;
}

HGDIOBJ GetCurrentObject(HDC hdc, uint32_t type) {
  switch (type) {
    case OBJ_BITMAP:
      return CurrentObject(hdc, Kind::kBitmap);
    case OBJ_BRUSH:
      return CurrentObject(hdc, Kind::kBrush);
    case OBJ_PEN:
      return CurrentObject(hdc, Kind::kPen);
    case OBJ_FONT:
      return CurrentObject(hdc, Kind::kFont);
    default:
      return 0;
  }
}

// Bitmaps: the 24-byte BITMAP (height without its sign). Brushes: LOGBRUSH (style, colour,
// hatch). Pens: LOGPEN (style, width as a POINT, colour). Returns the bytes written, the
// bytes needed when `out` is null, 0 when `size` is too small or the handle is bad.
int32_t GetObjectA(HGDIOBJ object, int32_t size, void* out) {
  auto give = [&](const void* data, int32_t bytes) -> int32_t {
    if (out == nullptr) return bytes;
    if (size < bytes) return 0;
    std::memcpy(out, data, static_cast<size_t>(bytes));
    return bytes;
  };
  if (auto bitmap = Find<Bitmap>(object, Kind::kBitmap)) {
    BITMAP b{};
    b.bmType = 0;
    b.bmWidth = bitmap->width();
    b.bmHeight = bitmap->height();
    b.bmWidthBytes = static_cast<int32_t>(bitmap->stride());
    b.bmPlanes = 1;
    b.bmBitsPixel = bitmap->bits_per_pixel();
    b.bmBits = bitmap->stock() ? 0 : bitmap->token();
    return give(&b, sizeof b);
  }
  if (auto brush = Find<Brush>(object, Kind::kBrush)) {
    uint32_t logbrush[3] = {0 /* BS_SOLID */, brush->colour, 0};
    return give(logbrush, sizeof logbrush);
  }
  if (auto pen = Find<Pen>(object, Kind::kPen)) {
    uint32_t logpen[4] = {0 /* PS_SOLID */, 1, 0, pen->colour};
    return give(logpen, sizeof logpen);
  }
  return 0;
}

int32_t SetStretchBltMode(HDC hdc, int32_t mode) { return ExchangeStretchMode(hdc, mode); }

int32_t GetStretchBltMode(HDC hdc) {
  std::optional<DcState> state = ReadContext(hdc);
  return state ? state->stretch_mode : 0;
}

}  // namespace pictora::gdi
