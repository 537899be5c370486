// What the drawing calls share: the pixels behind a context, and the layout that a
// BITMAPINFO describes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/draw/bitmap.h"
#include "platform/draw/objects.h"
#include "platform/draw/pixel_access.h"
#include "platform/draw/pixel_format.h"

namespace pictora::gdi::draw {

// A context with its selected bitmap's pixels: a Surface to write them, a SourceSurface to
// read them. Reading works on every bitmap; writing is refused for the shared stock bitmap
// (a new context's 1x1 bitmap) and the screen.
//
// A surface holds its bitmap's lock while it lives (shared to read, exclusive to write).
// A source surface may show a deferred bitmap's pixels where its source holds them (see
// Bitmap::ReadView). A call that reads from and writes to the same bitmap takes its write
// surface first, so that both then show the bitmap's own memory.
template <class View>
struct SurfaceOf {
  DcState state;
  PixelAccess pixels;
  View view;  // pixels.writable() or pixels.view()
  Bitmap& bitmap() const { return *state.bitmap; }
};
using Surface = SurfaceOf<PixelView>;
using SourceSurface = SurfaceOf<ConstPixelView>;
std::optional<SourceSurface> ReadSurface(HDC hdc);
std::optional<SourceSurface> ReadSurfaceOf(DcState state);
std::optional<Surface> WriteSurface(HDC hdc);
// The two steps of WriteSurface, for a call that may write every pixel of the bitmap
// before reading any: the writable context first (its bitmap's size is known without
// touching pixels), then its view, `overwrite_all` giving a deferred bitmap fresh memory
// instead of making its pixels first.
std::optional<DcState> WritableContext(HDC hdc);
std::optional<Surface> WriteSurfaceOf(DcState state, bool overwrite_all);
// The locks of a call that writes the bitmap of `target` and reads that of `source` (null
// when it reads none), taken together in handle order before either surface is made.
std::pair<PixelLock, PixelLock> LockTransfer(const DcState& target, const DcState* source);
// True when the rectangle (x, y, w, h), extents positive, holds every pixel of `bitmap`.
bool CoversBitmap(const Bitmap& bitmap, int64_t x, int64_t y, int64_t w, int64_t h);
// True when the rectangle, extents positive, lies inside `bitmap`.
bool InsideBitmap(const Bitmap& bitmap, int64_t x, int64_t y, int64_t w, int64_t h);

// The layout a BITMAPINFO asks for, with its colour table (indexed formats) and masks.
struct DibFormat {
  BitmapLayout layout;
  const RGBQUAD* colours = nullptr;  // the table after the header
  uint32_t colour_count = 0;         // entries used: biClrUsed, or all when 0
  uint32_t row_bytes = 0;
};
// False for what no bitmap can have: a bad size, bit count, compression or mask.
bool ParseDibFormat(const BITMAPINFO* info, DibFormat* out);
// Where the colour table of `info` starts (after a header of biSize bytes).
RGBQUAD* ColourTable(BITMAPINFO* info);
const RGBQUAD* ColourTable(const BITMAPINFO* info);

// A view of caller memory laid out as `format` says: `rows` rows of the layout's width,
// the first of them at `bits` (read-only for const memory).
template <class Byte>
pixels::BasicPixelView<Byte> CallerView(const DibFormat& format, Byte* bits, int32_t rows);

// COLORREF 0x00BBGGRR to the B, G, R, X bytes the kernels use.
inline void ColourToBgrx(COLORREF colour, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(colour >> 16);
  out[1] = static_cast<uint8_t>(colour >> 8);
  out[2] = static_cast<uint8_t>(colour);
  out[3] = 0;
}

}  // namespace pictora::gdi::draw
