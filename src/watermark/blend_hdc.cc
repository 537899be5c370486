// BlendHDC and BlendHDCMasked: the rectangles read out of their contexts as pixel words,
// blended in memory by the kernels, and the result written back in one transfer.
#include "watermark/blend_kernels.h"
#include "watermark/rectangles.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

// Clips to the destination's bitmap, copies both rectangles into memory, lets `blend` change the
// destination copy, then writes that back. Both are read before anything is written, so a source
// overlapping the destination is still read unchanged.
template <typename Blend>
void BlendOverlap(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                  gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, Blend&& blend) {
  if (weight == 0) return;
  const Overlap o = OverlapWithBitmap(dest, dest_x, dest_y, w, h);
  if (o.width == 0) return;
  const gdi::MemorySurface d = ReadWords(dest, o.x, o.y, o.width, o.height);
  // The source start shifts with the clipped destination: src_x 5 and o.dx 10 read from 15. The
  // 64-bit sum cannot overflow near the 32-bit limit.
  const gdi::MemorySurface s =
      ReadWords(source, int64_t{src_x} + o.dx, int64_t{src_y} + o.dy, o.width, o.height);
  // Both accesses are temporaries that last until the blend returns and end before WriteWords uses
  // d.
  blend(d.Write().writable(), s.Read().view(), o);
  WriteWords(d, dest, o);
}

}  // namespace

void BlendHDC(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h, gdi::HDC source,
              int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key) {
  BlendOverlap(dest, dest_x, dest_y, w, h, source, src_x, src_y, weight,
               [&](const pixels::PixelView& d, const pixels::ConstPixelView& s, const Overlap&) {
                 BlendView(d, s, weight, key);
               });
}

void BlendHDCMasked(gdi::HDC dest, int32_t dest_x, int32_t dest_y, int32_t w, int32_t h,
                    gdi::HDC source, int32_t src_x, int32_t src_y, uint8_t weight, uint32_t key,
                    gdi::HDC mask) {
  BlendOverlap(dest, dest_x, dest_y, w, h, source, src_x, src_y, weight,
               [&](const pixels::PixelView& d, const pixels::ConstPixelView& s, const Overlap& o) {
                 // The mask is laid against the unclipped rectangle, ignoring src_x and src_y:
                 // with src_x 40 and o.dx 10, the source starts at 50 but the mask at 10.
                 const gdi::MemorySurface m = ReadWords(mask, o.dx, o.dy, o.width, o.height);
                 BlendViewMasked(d, s, m.Read().view(), weight, key);
               });
}

}  // namespace pictora::watermark
