// BitBlt: rectangle transfers with the platform's ternary raster operations.
//
// Clipping: a destination pixel changes only where it lies inside the destination bitmap
// and, for operations that read the source, its source pixel lies inside the source
// bitmap. A source and destination in the same bitmap may overlap: the source is read
// whole before anything is written.
#include <algorithm>
#include <vector>

#include "base/numeric.h"
#include "platform/draw/convert.h"
#include "platform/draw/pending_transfers.h"
#include "platform/draw/surface.h"
#include "platform/gdi.h"

namespace pictora::gdi {
using namespace draw;

namespace {

uint8_t RopCode(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }
bool UsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }
bool UsesDestination(uint8_t code) { return (((code >> 1) ^ code) & 0x55) != 0; }

// The operation's truth table (bit 4p + 2s + d of the code) applied to every bit.
uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int i = 0; i < 8; ++i) {
    if ((code >> i) & 1) result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result;
}

// A private copy of a rectangle in the same format, for a source that overlaps its target.
struct Snapshot {
  std::vector<uint8_t> memory;
  PixelView view;
};
Snapshot Copy(const ConstPixelView& from, int32_t x, int32_t y, int32_t w, int32_t h) {
  Snapshot s;
  const size_t row = PaddedRowBytes(static_cast<uint32_t>(w), BitsPerPixel(from.format));
  s.memory.resize(row * h);
  s.view = PixelView::Like(from, s.memory.data(), w, h, static_cast<ptrdiff_t>(row));
  CopyPixels(from, x, y, s.view, 0, 0, w, h);
  return s;
}

void Transfer(uint8_t code, const ConstPixelView* src, int32_t sx, int32_t sy, const PixelView& dst,
              int32_t dx, int32_t dy, int32_t w, int32_t h, COLORREF brush) {
  if (code == RopCode(SRCCOPY)) {
    CopyPixels(*src, sx, sy, dst, dx, dy, w, h);
    return;
  }
  PixelWriter writer(dst);
  uint8_t b[4];
  ColourToBgrx(brush, b);
  const uint32_t pattern = writer.Encode(b[0], b[1], b[2], b[3]);
  const uint16_t bits = BitsPerPixel(dst.format);
  const uint32_t keep = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  std::vector<uint8_t> row(4 * static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    if (src != nullptr) ReadBgrx(*src, sx, sy + y, w, row.data());
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* q = row.data() + 4 * x;
      uint32_t s = src != nullptr ? writer.Encode(q[0], q[1], q[2], q[3]) : 0;
      uint32_t d = GetPixelValue(dst, dx + x, dy + y);
      SetPixelValue(dst, dx + x, dy + y, ApplyRop(code, pattern, s, d) & keep);
    }
  }
}

}  // namespace

BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
            uint32_t rop) {
  const uint8_t code = RopCode(rop);
  if (cx < 0 || cy < 0) return FALSE;
  std::optional<DcState> target_state = WritableContext(dst);
  if (!target_state) return FALSE;
  std::optional<DcState> source_state;
  if (UsesSource(code)) {
    source_state = ReadContext(src);
    if (!source_state || source_state->bitmap == nullptr) return FALSE;
  }
  // An operation that ignores the destination and covers the whole of it, reading only
  // source pixels that exist, writes every pixel: a deferred bitmap is not made first.
  const Bitmap& target_bitmap = *target_state->bitmap;
  const bool overwrite_all =
      !UsesDestination(code) && CoversBitmap(target_bitmap, x, y, cx, cy) &&
      (!source_state || (source_state->bitmap != target_state->bitmap &&
                         InsideBitmap(*source_state->bitmap, int64_t{x1} - x, int64_t{y1} - y,
                                      target_bitmap.width(), target_bitmap.height())));
  const auto locks = LockTransfer(*target_state, source_state ? &*source_state : nullptr);
  std::optional<Surface> target = WriteSurfaceOf(std::move(*target_state), overwrite_all);
  if (!target) return FALSE;
  std::optional<SourceSurface> source;
  if (source_state) {
    if (code == RopCode(SRCCOPY) &&
        BlitFromPending(*source_state->bitmap, *target, x1, y1, x, y, cx, cy)) {
      return TRUE;
    }
    source = ReadSurfaceOf(std::move(*source_state));
    if (!source) return FALSE;
  }
  const ClippedTransfer t =
      ClipTransfer(source ? &source->view : nullptr, x1, y1, target->view, x, y, cx, cy);
  if (t.empty()) return TRUE;
  if (!source) {
    Transfer(code, nullptr, 0, 0, target->view, t.dx, t.dy, t.w, t.h, target->state.brush_colour);
    return TRUE;
  }
  if (source->state.bitmap == target->state.bitmap) {
    const Snapshot copy = Copy(source->view, t.sx, t.sy, t.w, t.h);
    const ConstPixelView copied = copy.view;
    Transfer(code, &copied, 0, 0, target->view, t.dx, t.dy, t.w, t.h, target->state.brush_colour);
  } else {
    Transfer(code, &source->view, t.sx, t.sy, target->view, t.dx, t.dy, t.w, t.h,
             target->state.brush_colour);
  }
  return TRUE;
}

}  // namespace pictora::gdi
