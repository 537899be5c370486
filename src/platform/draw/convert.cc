/*
 * Moves rectangles of pixels between views whose formats may differ. CopyPixels tries the cheapest
 * route first: raw rows or indices when the layouts agree, direct loops between 24 and 32 bits,
 * and otherwise a one-row buffer that ReadBgrx fills and PixelWriter empties. ClipTransfer cuts a
 * rectangle down to what both views contain. The pixel routines check no coordinates themselves,
 * so callers have to bound them first.
 */
#include "platform/draw/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pictora::gdi::draw {
namespace {

uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift: a plain uint8_t would be promoted to int, where 0x80 <<
// 24 no longer fits.
uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Writes the low byte first and drops what lies above `bytes`: 0x112233 with 3 bytes is stored as
// 33 22 11.
void Store(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Compares the reserved bytes too, so tables that differ only there take the slower conversion.
// The size test keeps memcmp away from the pointers of two empty tables.
bool SamePalette(const ConstPixelView& a, const ConstPixelView& b) {
  return a.palette_size == b.palette_size &&
         (a.palette_size == 0 ||
          std::memcmp(a.palette, b.palette, a.palette_size * sizeof(RGBQUAD)) == 0);
}

}  // namespace

uint32_t GetPixelValue(const ConstPixelView& view, int32_t x, int32_t y) {
  const uint8_t* row = view.Row(y);
  switch (view.format) {
    case PixelFormat::kIndex1:
      // The leftmost pixel is the top bit: x = 10 reads byte 1 and shifts it by 7 - 2 = 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case PixelFormat::kIndex4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    case PixelFormat::kIndex8:
      return row[x];
    case PixelFormat::kMasked16:
      return Load16(row + 2 * x);
    case PixelFormat::kBgr24: {
      const uint8_t* p = row + 3 * x;
      return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    }
    case PixelFormat::kBgrx32:
    case PixelFormat::kMasked32:
      return Load32(row + 4 * x);
  }
  return 0;
}

void SetPixelValue(const PixelView& view, int32_t x, int32_t y, uint32_t value) {
  uint8_t* row = view.Row(y);
  switch (view.format) {
    case PixelFormat::kIndex1: {
      uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      return;
    }
    case PixelFormat::kIndex4: {
      int shift = (x & 1) ? 0 : 4;
      // x = 5 gives byte 2 and shift 0: the mask keeps the high half, which belongs to pixel 4.
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << shift)) | (value & 15) << shift);
      return;
    }
    case PixelFormat::kIndex8:
      row[x] = static_cast<uint8_t>(value);
      return;
    case PixelFormat::kMasked16:
      Store(row + 2 * x, value, 2);
      return;
    case PixelFormat::kBgr24:
      Store(row + 3 * x, value, 3);
      return;
    case PixelFormat::kBgrx32:
    case PixelFormat::kMasked32:
      Store(row + 4 * x, value, 4);
      return;
  }
}

void ReadBgrx(const ConstPixelView& view, int32_t x, int32_t y, int32_t count, uint8_t* out) {
  const uint8_t* row = view.Row(y);
  switch (view.format) {
    case PixelFormat::kBgr24:
      for (int32_t i = 0; i < count; ++i, out += 4) {
        const uint8_t* p = row + 3 * (x + i);
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 0;
      }
      return;
    case PixelFormat::kBgrx32:
      std::memcpy(out, row + 4 * x, 4 * static_cast<size_t>(count));
      return;
    case PixelFormat::kMasked16:
    case PixelFormat::kMasked32:
      for (int32_t i = 0; i < count; ++i, out += 4) {
        uint32_t word = GetPixelValue(view, x + i, y);
        out[0] = view.masks.blue.Expand(word);
        out[1] = view.masks.green.Expand(word);
        out[2] = view.masks.red.Expand(word);
        out[3] = 0;
      }
      return;
    default:  // indexed: an index past the table reads as black
      for (int32_t i = 0; i < count; ++i, out += 4) {
        uint32_t index = GetPixelValue(view, x + i, y);
        RGBQUAD e = index < view.palette_size ? view.palette[index] : RGBQUAD{0, 0, 0, 0};
        out[0] = e.rgbBlue, out[1] = e.rgbGreen, out[2] = e.rgbRed, out[3] = 0;
      }
      return;
  }
}

PixelWriter::PixelWriter(const PixelView& view) : view_(view) {
  // NearestColour copies the table, so a later change to the view's palette does not reach this
  // writer. Other formats leave `nearest_` empty, and Encode reads it only in its indexed case.
  if (IsIndexed(view.format)) nearest_.emplace(view.palette, view.palette_size);
}

uint32_t PixelWriter::Encode(uint8_t blue, uint8_t green, uint8_t red, uint8_t reserved) {
  switch (view_.format) {
    case PixelFormat::kBgr24:
      return blue | green << 8 | static_cast<uint32_t>(red) << 16;
    case PixelFormat::kBgrx32:
      return blue | green << 8 | static_cast<uint32_t>(red) << 16 |
             static_cast<uint32_t>(reserved) << 24;
    case PixelFormat::kMasked16:
    case PixelFormat::kMasked32:
      return view_.masks.red.Compress(red) | view_.masks.green.Compress(green) |
             view_.masks.blue.Compress(blue);
    default:
      return nearest_->Find(red, green, blue);
  }
}

void PixelWriter::Write(int32_t x, int32_t y, int32_t count, const uint8_t* bgrx) {
  uint8_t* row = view_.Row(y);
  if (view_.format == PixelFormat::kBgrx32) {
    std::memcpy(row + 4 * x, bgrx, 4 * static_cast<size_t>(count));
    return;
  }
  if (view_.format == PixelFormat::kBgr24) {
    for (int32_t i = 0; i < count; ++i, bgrx += 4) {
      uint8_t* p = row + 3 * (x + i);
      p[0] = bgrx[0], p[1] = bgrx[1], p[2] = bgrx[2];
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i, bgrx += 4) {
    SetPixelValue(view_, x + i, y, Encode(bgrx[0], bgrx[1], bgrx[2], bgrx[3]));
  }
}

void CopyPixels(const ConstPixelView& src, int32_t sx, int32_t sy, const PixelView& dst, int32_t dx,
                int32_t dy, int32_t w, int32_t h) {
  // Further down `w` turns into an unsigned size, where a negative width would become a huge one.
  if (w <= 0 || h <= 0) return;
  // Raw values may be copied only if they mean the same on both sides: indices need equal tables,
  // masked words equal masks.
  bool same_layout =
      src.format == dst.format && (!IsIndexed(src.format) || SamePalette(src, dst)) &&
      ((src.format != PixelFormat::kMasked16 && src.format != PixelFormat::kMasked32) ||
       src.masks == dst.masks);
  if (same_layout) {
    uint32_t bits = BitsPerPixel(src.format);
    if (bits >= 8) {  // whole bytes: row copies
      size_t bytes = bits / 8;
      for (int32_t y = 0; y < h; ++y) {
        std::memcpy(dst.Row(dy + y) + bytes * dx, src.Row(sy + y) + bytes * sx, bytes * w);
      }
    } else {  // the same colour table: indices carry over unchanged
      // `sx` and `dx` may sit at different places within a byte (x = 1 and x = 4, say), so pixels
      // move one at a time.
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
          SetPixelValue(dst, dx + x, dy + y, GetPixelValue(src, sx + x, sy + y));
      }
    }
    return;
  }
  if (src.format == PixelFormat::kBgr24 && dst.format == PixelFormat::kBgrx32) {
    for (int32_t y = 0; y < h; ++y)
      ReadBgrx(src, sx, sy + y, w, dst.Row(dy + y) + 4 * static_cast<size_t>(dx));
    return;
  }
  if (src.format == PixelFormat::kBgrx32 && dst.format == PixelFormat::kBgr24) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* in = src.Row(sy + y) + 4 * static_cast<size_t>(sx);
      uint8_t* out = dst.Row(dy + y) + 3 * static_cast<size_t>(dx);
      for (int32_t x = 0; x < w; ++x, in += 4, out += 3)
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
    return;
  }
  // One writer serves all rows so that its colour lookups add up: with a 256-entry table and rows
  // of 100 pixels, the grid is built in the 41st row, at lookup 4096, and then reused.
  PixelWriter writer(dst);
  std::vector<uint8_t> row(4 * static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    ReadBgrx(src, sx, sy + y, w, row.data());
    writer.Write(dx, dy + y, w, row.data());
  }
}

// Example: w = 10, dx = -3 and a target 100 wide allow offsets 3 to 102, cut to 3 to 9 by the
// width; the result starts at sx + 3 and dx 0 and is 7 wide. The negations are done in 64 bits
// because the negative of the smallest int32_t does not fit in 32.
ClippedTransfer ClipTransfer(const ConstPixelView* src, int32_t sx, int32_t sy,
                             const PixelView& dst, int32_t dx, int32_t dy, int32_t w, int32_t h) {
  // Offsets from the two corners that every rectangle involved allows.
  Rect offsets = Rect::Sized(0, 0, w, h).Intersect(dst.bounds().Moved(-int64_t{dx}, -int64_t{dy}));
  if (src != nullptr) offsets = offsets.Intersect(src->bounds().Moved(-int64_t{sx}, -int64_t{sy}));
  if (offsets.empty()) return {};
  // Offsets of at most w and h; without a source, sx and sy are anything and go unread.
  const auto i = static_cast<int32_t>(offsets.left), j = static_cast<int32_t>(offsets.top);
  return {
      static_cast<int32_t>(sx + int64_t{i}), static_cast<int32_t>(sy + int64_t{j}), dx + i, dy + j,
      static_cast<int32_t>(offsets.width()), static_cast<int32_t>(offsets.height())};
}

}  // namespace pictora::gdi::draw
