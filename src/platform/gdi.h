// The drawing layer: the graphics calls the component makes, under the names and with the
// argument conventions that the rest of the code (and scripts, through handles) rely on.
//
// Handles are 32-bit integers from one process-wide, thread-safe table with generation
// bits, so a stale handle never aliases a new object. An unknown, stale or wrong-kind
// handle makes a call fail the way the platform does (0 / FALSE / nothing drawn); no call
// ever crashes on a bad handle or touches memory it does not own.
//
// Bitmaps are device-independent sections of 1, 4, 8, 16, 24 or 32 bits per pixel, rows
// padded to 4 bytes, bottom-up for a positive height. The screen is 32 bits per pixel at
// 96 dots per inch. A new memory context holds a 1x1 monochrome bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/draw/pixel_access.h"
#include "platform/pixels.h"

namespace pictora::gdi {

using HANDLE32 = uint32_t;
using HGDIOBJ = HANDLE32;
using HDC = HANDLE32;
using HBITMAP = HANDLE32;
using HBRUSH = HANDLE32;
using HPEN = HANDLE32;
using HFONT = HANDLE32;
using HWND = HANDLE32;
using HINSTANCE = HANDLE32;
using COLORREF = uint32_t;  // 0x00BBGGRR, red in the low byte
using BOOL = int32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Raster operations (ternary codes as the platform defines them).
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;
constexpr uint32_t SRCERASE = 0x00440328;
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t NOTSRCERASE = 0x001100A6;
constexpr uint32_t MERGEPAINT = 0x00BB0226;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;

// Stretch modes.
constexpr int32_t BLACKONWHITE = 1;
constexpr int32_t WHITEONBLACK = 2;
constexpr int32_t COLORONCOLOR = 3;
constexpr int32_t HALFTONE = 4;

constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

constexpr uint32_t IMAGE_BITMAP = 0;
constexpr uint32_t LR_CREATEDIBSECTION = 0x2000;
// The one bitmap resource of the component: a 201x176 hue spectrum fading to grey downwards.
constexpr uint16_t kResourceBitmapId = 102;

// GetDeviceCaps indices.
constexpr int32_t HORZRES = 8;
constexpr int32_t VERTRES = 10;
constexpr int32_t BITSPIXEL = 12;
constexpr int32_t PLANES = 14;
constexpr int32_t LOGPIXELSX = 88;
constexpr int32_t LOGPIXELSY = 90;

constexpr int32_t OBJ_BITMAP = 7;

#pragma pack(push, 1)
// The 24-byte bitmap description of GetObjectA. bmBits is an opaque non-zero token for the
// pixel memory of a DIB section (0 when there is none), never an address.
struct BITMAP {
  int32_t bmType;
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes;
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  uint32_t bmBits;
};
static_assert(sizeof(BITMAP) == 24);

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};

// A header followed by a colour table. Callers allocate as many entries as the header
// needs (up to 256; three masks for BI_BITFIELDS); the layer reads and writes only those.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
// The same with room for a full table, for callers that want one on the stack.
struct BITMAPINFO256 {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(this); }
};
#pragma pack(pop)

struct POINT {
  int32_t x;
  int32_t y;
};

// Contexts.
HDC CreateCompatibleDC(HDC hdc);  // 0: compatible with the screen
HDC CreateDCA(const char* driver, const char* device, const char* output, const void* init);
BOOL DeleteDC(HDC hdc);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // returns what was selected, 0 on failure
BOOL DeleteObject(HGDIOBJ object);              // fails for an object still selected into a context
// For owners that must let go of an object a context may still hold (a picture's bitmap
// selected into a script's context): deletes it now, or when the last context deselects it
// or is deleted, instead of leaving it in the table for good.
BOOL DeleteObjectWhenUnselected(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, uint32_t type);             // type OBJ_BITMAP
int32_t GetObjectA(HGDIOBJ object, int32_t size, void* out);  // bitmaps: 24-byte BITMAP
int32_t GetDeviceCaps(HDC hdc, int32_t index);
HWND GetDesktopWindow();
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC hdc);

// Bitmaps. CreateDIBSection stores the address of the pixel memory in *bits, for the
// project's own code that fills a bitmap it has just made before any other code has its
// handle (scripts only ever see tokens). New bitmaps start with every byte 0.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, uint32_t usage, void** bits,
                         HANDLE32 section, uint32_t offset);
// The token scripts see for a bitmap's pixel memory (DIBitsPtr, DataPtr), never an
// address. The pixels themselves are reached only through PixelAccess
// (platform/draw/pixel_access.h), which holds the bitmap's lock while it lives.
uint32_t PixelToken(HBITMAP bitmap);
// The header of a bottom-up (positive height) or top-down (negative height) BI_RGB bitmap
// of 1, 4, 8, 16, 24 or 32 bits, its image size counted in rows padded to 4 bytes (0 when
// that does not fit 32 bits).
BITMAPINFOHEADER MakeBitmapHeader(int32_t width, int32_t height, uint16_t bit_count);
HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height);
// Only resource 102 exists ("#102" or MAKEINTRESOURCE-style 102); cx/cy 0 take its own size.
HANDLE32 LoadImageA(HINSTANCE instance, const char* name, uint32_t type, int32_t cx, int32_t cy,
                    uint32_t flags);

// Transfers. Between formats pixels convert through RGB; into 1/4/8-bit bitmaps each colour
// becomes the nearest colour-table entry (least squared RGB distance, lowest index on
// ties). Nothing is drawn into a new context's 1x1 bitmap or the screen (the call fails).
//
// BitBlt: any ternary raster operation (the brush is the pattern); a destination pixel
// changes only where it lies inside its bitmap and, if the operation reads the source,
// its source pixel lies inside the source bitmap. Source and destination may overlap.
BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
            uint32_t rop);
// Returns the previous mode; 0 (and no change) for a bad context or a mode outside 1 to 4.
int32_t SetStretchBltMode(HDC hdc, int32_t mode);
int32_t GetStretchBltMode(HDC hdc);
// StretchBlt (SRCCOPY; other operations only without stretching): HALFTONE as the
// separable integer area / linear rule, COLORONCOLOR (and the other modes) nearest pixel.
// A destination pixel is written only where it lies inside its bitmap and every source
// pixel it draws from lies inside the source bitmap. Negative extents mirror, the
// rectangle then spanning x + w + 1 .. x.
BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t w, int32_t h, HDC src, int32_t xs,
                int32_t ys, int32_t ws, int32_t hs, uint32_t rop);
// PlgBlt: points are where the source's upper-left, upper-right and lower-left corners
// go; each destination pixel takes the source pixel under the exact preimage of its
// centre. Masks are not supported (the call fails).
BOOL PlgBlt(HDC dst, const POINT points[3], HDC src, int32_t x, int32_t y, int32_t w, int32_t h,
            HBITMAP mask, int32_t xm, int32_t ym);
// GetDIBits with bits null answers from the header alone (biBitCount 0: the bitmap's own
// format and size; else the image size of the format asked). Scan lines count from the
// bottom row; a paletted target of the bitmap's own bit count receives its colour table,
// any other maps colours onto the table the caller supplies. Returns the rows copied.
int32_t GetDIBits(HDC hdc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits,
                  BITMAPINFO* info, uint32_t usage);
// SetDIBitsToDevice: destination pixel (x + i, y + j) takes column xs + i and row
// ys + (h - 1 - j) counted from the bottom (ys + j from the top for a top-down picture), if
// that row is in the band of `lines` rows from `start` and the pixel is in the bitmap.
int32_t SetDIBitsToDevice(HDC hdc, int32_t x, int32_t y, uint32_t w, uint32_t h, int32_t xs,
                          int32_t ys, uint32_t start, uint32_t lines, const void* bits,
                          const BITMAPINFO* info, uint32_t usage);
uint32_t GetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, RGBQUAD* colors);
uint32_t SetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, const RGBQUAD* colors);

// Brushes and shapes. Rectangle fills the interior with the selected brush and draws the
// outline in the selected pen (default: solid black, 1 pixel) on the outermost columns and
// rows, the right and bottom bounds excluded.
HBRUSH CreateSolidBrush(COLORREF color);
BOOL Rectangle(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Fonts and text (the text engine, its own target on top of the drawing layer). Strings
// handed to the text calls are UTF-8, the narrow form of every string in this project, so
// no character is lost to a code page. Faces are found through the font configuration
// compiled into the component, never the machine's own: "宋体", "SimSun", "新宋体" and
// "NSimSun" give the Song-style face AR PL UMing, a name no face has gives DejaVu Sans,
// and characters the face lacks come from the first fallback face that has them. Nothing
// is loaded until a line is first drawn; faces and shaped fonts are then shared by every
// font and every thread.
constexpr int32_t TRANSPARENT = 1;  // background modes
constexpr int32_t OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr int32_t LF_FACESIZE = 32;

// The narrow font description. Only the height, width, escapement and face name change
// what is drawn: glyphs are of one weight, upright, without underline or strike-out.
struct LOGFONTA {
  int32_t lfHeight;      // < 0: the character (em) height in pixels; > 0: the cell
                         // height (ascent plus descent); 0: 16 pixels
  int32_t lfWidth;       // != 0: the average character width in pixels (its magnitude)
  int32_t lfEscapement;  // tenths of a degree, counter-clockwise about the reference point
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];  // zero-terminated within the 32 bytes
};
static_assert(sizeof(LOGFONTA) == 60);

// A font of the description (0 for a null one). Selected with SelectObject, released
// with DeleteObject like any other object.
HFONT CreateFontIndirectA(const LOGFONTA* font);
// The same with a face name of any length in place of lfFaceName, which holds 31 bytes.
HFONT CreateFontIndirectWithFaceA(const LOGFONTA* font, const char* face_name);
// The context's text colour (0x00BBGGRR); returns the previous one, CLR_INVALID for a bad
// context.
COLORREF SetTextColor(HDC hdc, COLORREF color);
// TRANSPARENT or OPAQUE; returns the previous mode, 0 for a bad context or mode.
int32_t SetBkMode(HDC hdc, int32_t mode);
// Draws `length` bytes of UTF-8 text as one line (line breaks are not interpreted) with
// the reference point, the top-left of its character cell, at (x, y), in the selected
// font (16 pixels of the default face when none is), turned counter-clockwise about that
// point by the font's escapement. Glyphs are anti-aliased in grey levels and blended in
// the text colour (see text::DrawCoverage in platform/text.h); with OPAQUE the character
// cell is first filled white. Clipped to the bitmap. FALSE for a bad context, a context
// without a bitmap of its own, a negative length or a font beyond the engine's sizes.
BOOL TextOutA(HDC hdc, int32_t x, int32_t y, const char* text, int32_t length);
// What a line of text measures in the selected font, for callers that place it themselves
// (a metafile's text alignment): the advance along its baseline and the font's ascent and
// descent, in pixels. FALSE for a bad context or font, or a line the engine refuses.
struct TextExtent {
  double advance = 0;
  double ascent = 0;
  double descent = 0;  // below the baseline, positive
};
BOOL MeasureTextA(HDC hdc, const char* text, int32_t length, TextExtent* extent);
// The display's twips (1/1440 inch) per pixel: 1440 divided by its 96 dots per inch.
int32_t ScreenTwipsPerPixelX();
int32_t ScreenTwipsPerPixelY();

// A memory context with a bitmap selected into it, for code that draws into or reads from a
// bitmap of its own. When it goes, whichever way its owner ends, the context's previous
// bitmap is put back, the bitmap is deleted if the surface made it, and the context is
// deleted. A surface that could not be made is empty: ok() is false, hdc() and bitmap() 0.
class MemorySurface {
 public:
  MemorySurface() = default;
  // A new DIB section of width x height at `bit_count` bits (24 or 32; bottom-up for a
  // positive height), every byte 0, in a new context compatible with the screen.
  static MemorySurface Create(int32_t width, int32_t height, uint16_t bit_count);
  // A new bitmap compatible with `compatible` (CreateCompatibleBitmap) in a new context
  // compatible with it.
  static MemorySurface CreateCompatible(HDC compatible, int32_t width, int32_t height);
  // An existing bitmap selected into a new context (compatible with `compatible`);
  // deselected, not deleted, at the end. Empty when the bitmap is selected elsewhere.
  static MemorySurface Wrap(HBITMAP bitmap, HDC compatible = 0);
  // The same for a bitmap the surface takes over: deleted at the end.
  static MemorySurface Adopt(HBITMAP bitmap);
  // A bitmap the surface takes over, selected into the caller's memory context `hdc`, which
  // stays the caller's: at the end its previous bitmap is put back, and the bitmap deleted.
  static MemorySurface AdoptInto(HDC hdc, HBITMAP bitmap);

  MemorySurface(MemorySurface&& other) noexcept;
  MemorySurface& operator=(MemorySurface&& other) noexcept;
  MemorySurface(const MemorySurface&) = delete;
  MemorySurface& operator=(const MemorySurface&) = delete;
  ~MemorySurface();

  bool ok() const { return previous_ != 0; }
  HDC hdc() const { return ok() ? dc_ : 0; }
  HBITMAP bitmap() const { return ok() ? bitmap_ : 0; }
  // The bitmap's pixels with its lock held, to read or to write (empty when there are none).
  PixelAccess Read() const;
  PixelAccess Write() const;

 private:
  MemorySurface(HDC dc, bool owns_dc, HBITMAP bitmap, bool owns_bitmap);
  void Release();

  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ previous_ = 0;
  bool owns_dc_ = false;
  bool owns_bitmap_ = false;
};

}  // namespace pictora::gdi
