// Making bitmaps, reaching their pixels, and their colour tables.
#include <algorithm>
#include <cstring>

#include "platform/bitmap_pixels.h"
#include "platform/draw/bitmap.h"
#include "platform/draw/pixel_access.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {

// Turns a null bitmap into handle 0, so the creators below can pass a factory's result straight in
// without checking it.
HBITMAP Register(std::shared_ptr<Bitmap> bitmap) {
  return bitmap ? AddObject(std::move(bitmap)) : 0;
}

}  // namespace

// `hdc` plays no part: colours come from the table in `info` (DIB_RGB_COLORS only).
HBITMAP CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* info, uint32_t usage, void** bits,
                         HANDLE32 section, uint32_t /*offset*/) {
  // Cleared before any check, so each failing return leaves the caller with null and not a stale
  // pointer.
  if (bits != nullptr) *bits = nullptr;
  DibFormat format;
  if (usage != DIB_RGB_COLORS || section != 0 || !ParseDibFormat(info, &format)) return 0;
  auto bitmap = Bitmap::Make(format.layout, format.colours, format.colour_count);
  if (bitmap == nullptr) return 0;
  // Fetched before the bitmap is moved into Register. The memory belongs to the bitmap, so the
  // pointer is handed out only together with a valid handle.
  uint8_t* memory = bitmap->Bits();
  HBITMAP handle = Register(std::move(bitmap));
  if (handle != 0 && bits != nullptr) *bits = memory;
  return handle;
}

HBITMAP CreateDeferredBitmap(int32_t width, int32_t height,
                             std::unique_ptr<DeferredPixels> source) {
  return Register(Bitmap::MakeDeferred(width, height, std::move(source)));
}

// Only reports what is already known and never starts a decode; CheckPixels does that.
PixelsFailure PixelsFailureOf(HBITMAP handle) {
  auto bitmap = Find<Bitmap>(handle, Kind::kBitmap);
  return bitmap == nullptr ? PixelsFailure::kNone : bitmap->failure();
}

PixelsFailure CheckPixels(HBITMAP handle) {
  auto bitmap = Find<Bitmap>(handle, Kind::kBitmap);
  if (bitmap == nullptr) return PixelsFailure::kNone;
  // Called for its effect alone: reading makes the store obtain the pixels or record why it could
  // not, and failure() then reports it.
  if (!bitmap->vouched()) PixelAccess::Read(handle);
  return bitmap->failure();
}

// The rectangle is checked in Bitmap::DecodeRows, so an unknown handle, a rectangle outside the
// picture and a source without row decoding all give null.
std::unique_ptr<RowDecoder> DecodeRowsOf(HBITMAP handle, int32_t x, int32_t y, int32_t width,
                                         int32_t height) {
  auto bitmap = Find<Bitmap>(handle, Kind::kBitmap);
  return bitmap == nullptr ? nullptr : bitmap->DecodeRows(x, y, width, height);
}

// 0 stands for an unknown handle or a stock bitmap; NewToken never issues it, so it cannot be
// mistaken for a real token.
uint32_t PixelToken(HBITMAP handle) {
  auto bitmap = Find<Bitmap>(handle, Kind::kBitmap);
  return bitmap == nullptr || bitmap->stock() ? 0 : bitmap->token();
}

// With a memory context: the format (and colour table) of its current bitmap, so a new
// context makes a monochrome bitmap as on the platform. With the screen: 32 bits.
HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height) {
  // The new bitmap is bottom-up even when the model is top-down, since only format, masks and
  // colours are taken over. A size below 1, negative heights included, ends as handle 0.
  BitmapLayout layout{width, height, false, PixelFormat::kBgrx32, {}};
  std::shared_ptr<Bitmap> model;
  if (hdc != 0) {
    std::optional<DcState> state = ReadContext(hdc);
    if (!state) return 0;
    model = state->bitmap;
  }
  if (model == nullptr) return Register(Bitmap::Make(layout));
  layout.format = model->format();
  layout.masks = model->layout().masks;
  // Held until Make has copied the entries, because `palette` refers to the model's own table.
  const PixelLock lock(model, false);  // the model's colour table
  const auto& palette = model->palette();
  return Register(Bitmap::Make(layout, palette.data(), static_cast<uint32_t>(palette.size())));
}

uint32_t GetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, RGBQUAD* colors) {
  std::optional<DcState> state = ReadContext(hdc);
  if (!state || state->bitmap == nullptr || state->bitmap->stock() || colors == nullptr) return 0;
  const PixelLock lock(state->bitmap, false);
  const auto& palette = state->bitmap->palette();
  if (start >= palette.size()) return 0;
  // The check above keeps the subtraction from wrapping. With 256 entries, start 250 and count 10,
  // 6 are copied and 6 is returned. Formats without a table have size 0 and have already returned.
  uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(palette.size()) - start);
  std::copy_n(palette.begin() + start, n, colors);
  return n;
}

uint32_t SetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, const RGBQUAD* colors) {
  std::optional<DcState> state = ReadContext(hdc);
  if (!state || state->bitmap == nullptr || state->bitmap->stock() || colors == nullptr) return 0;
  // Exclusive, because readers holding the shared lock use the same table; if it is not held,
  // nothing is written.
  const PixelLock lock(state->bitmap, true);
  if (!lock.held()) return 0;
  auto& palette = state->bitmap->palette();
  if (start >= palette.size()) return 0;
  // The table never grows: with 16 entries, start 14 and count 4, only two are replaced and 2 is
  // returned.
  uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(palette.size()) - start);
  std::copy_n(colors, n, palette.begin() + start);
  return n;
}

}  // namespace pictora::gdi
