/*
 * Turns a device context into pixels to read or write, and a bitmap header into a layout for
 * caller memory. The surface helpers work in two steps, context state first and pixel access
 * second, and return nullopt as soon as one fails; ReadSurface and WriteSurface chain both. The
 * lock and rectangle helpers serve calls such as StretchBlt, which compare sizes and take both
 * locks before making a surface. ParseDibFormat validates a header, and CallerView turns its
 * result into a view that hides the row order behind a signed stride.
 */
#include "platform/draw/surface.h"

#include <cstring>

namespace pictora::gdi::draw {

std::optional<SourceSurface> ReadSurfaceOf(DcState state) {
  if (state.bitmap == nullptr) return std::nullopt;
  PixelAccess pixels(state.bitmap, PixelAccess::Mode::kRead);
  if (!pixels.ok()) return std::nullopt;
  // Taken before the moves below: initialisers run left to right, so by the third one `pixels` has
  // been moved from.
  const ConstPixelView view = pixels.view();
  return SourceSurface{std::move(state), std::move(pixels), view};
}

std::optional<SourceSurface> ReadSurface(HDC hdc) {
  std::optional<DcState> state = ReadContext(hdc);
  if (!state) return std::nullopt;
  return ReadSurfaceOf(std::move(*state));
}

std::optional<DcState> WritableContext(HDC hdc) {
  std::optional<DcState> state = ReadContext(hdc);
  if (!state || state->bitmap == nullptr || state->bitmap->stock()) return std::nullopt;
  return state;
}

// Does not repeat the null and stock checks, so the state should come from WritableContext.
std::optional<Surface> WriteSurfaceOf(DcState state, bool overwrite_all) {
  PixelAccess pixels(state.bitmap,
                     overwrite_all ? PixelAccess::Mode::kOverwrite : PixelAccess::Mode::kWrite);
  if (!pixels.ok()) return std::nullopt;
  const PixelView view = pixels.writable();
  return Surface{std::move(state), std::move(pixels), view};
}

std::optional<Surface> WriteSurface(HDC hdc) {
  std::optional<DcState> state = WritableContext(hdc);
  if (!state) return std::nullopt;
  // Nothing here says the caller will cover the whole bitmap, so its present pixels must be kept.
  return WriteSurfaceOf(std::move(*state), false);
}

std::pair<PixelLock, PixelLock> LockTransfer(const DcState& target, const DcState* source) {
  return PixelLock::Both(target.bitmap, target.bitmap_handle,
                         source != nullptr ? source->bitmap : nullptr,
                         source != nullptr ? source->bitmap_handle : 0);
}

// With 64-bit parameters, x + w cannot overflow for 32-bit arguments. x = -2, w = 10 just covers a
// width of 8.
bool CoversBitmap(const Bitmap& bitmap, int64_t x, int64_t y, int64_t w, int64_t h) {
  return x <= 0 && y <= 0 && x + w >= bitmap.width() && y + h >= bitmap.height();
}

bool InsideBitmap(const Bitmap& bitmap, int64_t x, int64_t y, int64_t w, int64_t h) {
  return x >= 0 && y >= 0 && x + w <= bitmap.width() && y + h <= bitmap.height();
}

RGBQUAD* ColourTable(BITMAPINFO* info) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize);
}
const RGBQUAD* ColourTable(const BITMAPINFO* info) {
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) +
                                          info->bmiHeader.biSize);
}

// Works on a local copy, so a failed call leaves `out` untouched. For indexed formats the result
// points into `info`, which must outlive it.
bool ParseDibFormat(const BITMAPINFO* info, DibFormat* out) {
  if (info == nullptr) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // INT32_MIN is refused because negating it below would overflow.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || h.biPlanes != 1) {
    return false;
  }
  DibFormat f;
  f.layout.width = h.biWidth;
  f.layout.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  f.layout.top_down = h.biHeight < 0;
  bool bitfields = h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !bitfields) return false;
  switch (h.biBitCount) {
    case 1:
      f.layout.format = PixelFormat::kIndex1;
      break;
    case 4:
      f.layout.format = PixelFormat::kIndex4;
      break;
    case 8:
      f.layout.format = PixelFormat::kIndex8;
      break;
    case 16:
      f.layout.format = PixelFormat::kMasked16;
      break;
    case 24:
      f.layout.format = PixelFormat::kBgr24;
      break;
    case 32:
      f.layout.format = PixelFormat::kBgrx32;
      break;
    default:
      return false;
  }
  if (bitfields) {
    if (h.biBitCount != 16 && h.biBitCount != 32) return false;
    // The three masks follow a 40-byte header, and sit at the same place in larger ones.
    uint32_t masks[3];
    std::memcpy(masks, reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER),
                sizeof masks);
    if (!ChannelMasks::Make(masks[0], masks[1], masks[2], h.biBitCount, &f.layout.masks))
      return false;
    // Default masks keep the plain kBgrx32 format, which StretchView can resample without
    // converting.
    if (h.biBitCount == 32 && !(f.layout.masks == ChannelMasks::Default32())) {
      f.layout.format = PixelFormat::kMasked32;
    }
  } else if (h.biBitCount == 16) {
    f.layout.masks = ChannelMasks::Default16();
  }
  if (IsIndexed(f.layout.format)) {
    // With 4 bits, biClrUsed of 0 means 16 entries and 17 is refused.
    uint32_t full = 1u << h.biBitCount;
    if (h.biClrUsed > full) return false;
    f.colours = ColourTable(info);
    f.colour_count = h.biClrUsed == 0 ? full : h.biClrUsed;
  }
  f.row_bytes = Bitmap::RowBytes(f.layout);
  if (f.row_bytes == 0) return false;
  *out = f;
  return true;
}

template <class Byte>
pixels::BasicPixelView<Byte> CallerView(const DibFormat& format, Byte* bits, int32_t rows) {
  pixels::BasicPixelView<Byte> view;
  view.width = format.layout.width;
  view.height = rows;
  view.format = format.layout.format;
  view.masks = format.layout.masks;
  view.palette = format.colours;
  view.palette_size = format.colour_count;
  if (format.layout.top_down) {
    view.top = bits;
    view.stride = static_cast<ptrdiff_t>(format.row_bytes);
  } else {
    // Bottom-up memory: 3 rows of 8 bytes give top = bits + 16 and stride -8, so the view's first
    // row is the last in memory.
    view.top = bits + static_cast<ptrdiff_t>(format.row_bytes) * (rows - 1);
    view.stride = -static_cast<ptrdiff_t>(format.row_bytes);
  }
  return view;
}

// The template's body is visible only here, so other files can link just these two instantiations.
template PixelView CallerView(const DibFormat&, uint8_t*, int32_t);
template ConstPixelView CallerView(const DibFormat&, const uint8_t*, int32_t);

}  // namespace pictora::gdi::draw
