#include "platform/draw/pending_transfers.h"

#include <memory>

#include "platform/draw/convert.h"

namespace pictora::gdi::draw {
namespace {

// Shrink-on-load: the reduced decode of an undecoded picture that is shrunk, whole, to
// less than half its size both ways. The largest denominator that still leaves at least
// twice the target size is used; the bitmap itself stays undecoded.
bool StretchReduced(Bitmap& bitmap, const Surface& target, BlitRect d) {
  const int64_t width = bitmap.width(), height = bitmap.height();
  for (uint32_t denominator : {8u, 4u, 2u}) {
    int64_t rw = (width + denominator - 1) / denominator,
            rh = (height + denominator - 1) / denominator;
    if (rw < 2 * int64_t{d.w} || rh < 2 * int64_t{d.h}) continue;
    int32_t got_w = 0, got_h = 0;
    uint32_t stride = 0;
    std::unique_ptr<uint8_t[]> bits;
    if (!bitmap.DecodeReduced(denominator, &got_w, &got_h, &bits, &stride)) return false;
    if (bits == nullptr || got_w != rw || got_h != rh || stride < 3 * rw) return false;
    const PixelView view =
        PixelView::BottomUp(bits.get(), got_w, got_h, stride, PixelFormat::kBgr24);
    StretchView(view, BlitRect{0, 0, got_w, got_h}, false, target.view, d, false, false, true);
    return true;
  }
  return false;
}

// A picture that draws at any size (a metafile) shrunk whole: drawn straight at the target's
// size and copied one to one, with no full-size pixels first.
bool StretchScaled(Bitmap& bitmap, const Surface& target, BlitRect d) {
  uint32_t stride = 0;
  std::unique_ptr<uint8_t[]> bits;
  if (!bitmap.DecodeScaled(d.w, d.h, &bits, &stride)) return false;
  if (bits == nullptr || stride < 3 * int64_t{d.w}) return false;
  const PixelView view = PixelView::BottomUp(bits.get(), d.w, d.h, stride, PixelFormat::kBgr24);
  StretchView(view, BlitRect{0, 0, d.w, d.h}, false, target.view, d, false, false, true);
  return true;
}

// A one-to-one copy of the whole of an undecoded picture onto the whole of a bitmap of
// its size, where that is 24-bit and bottom-up: the picture is decoded straight into the
// target's rows, and itself stays undecoded. False when that does not apply or the decode
// failed (the caller then copies the decoded picture as usual, which writes every pixel
// again).
bool DecodeStraight(Bitmap& bitmap, const Surface& target) {
  const PixelView& to = target.view;
  if (to.format != PixelFormat::kBgr24 || to.stride >= 0) return false;
  uint8_t* bottom = to.top + to.stride * (to.height - 1);
  return bitmap.DecodeCopy(bottom, static_cast<uint32_t>(-to.stride));
}

}  // namespace

PendingOutcome StretchFromPending(DcState target_state, Bitmap& source,
                                  const PendingStretch& request, std::optional<Surface>* target) {
  const BlitRect &d = request.d, &s = request.s;
  // The whole source one to one, unmirrored, over the whole of a target of its size.
  const Bitmap& target_bitmap = *target_state.bitmap;
  const bool whole_onto_whole =
      request.overwrite_all && !request.mirror_x && !request.mirror_y && s.x == 0 && s.y == 0 &&
      s.w == source.width() && s.h == source.height() && d.x == 0 && d.y == 0 &&
      d.w == target_bitmap.width() && d.h == target_bitmap.height() && d.w == s.w && d.h == s.h;
  // A picture whose pixels lie in memory, so copied onto an undecoded bitmap: the target
  // reads them there too, until it is written.
  if (whole_onto_whole && target_state.bitmap->ShareResidentSource(source)) {
    return PendingOutcome::kDrawn;
  }
  *target = WriteSurfaceOf(std::move(target_state), request.overwrite_all);
  if (!*target) return PendingOutcome::kFailed;
  if (!source.Undecoded()) return PendingOutcome::kNotDrawn;

  const BlitRect& at = request.asked_target;
  const BlitRect& from = request.asked_source;
  const bool whole_source = from.x == 0 && from.y == 0 && from.w == source.width() &&
                            from.h == source.height() && at.w > 0 && at.h > 0;
  if (request.halftone && whole_source && at.w <= from.w && at.h <= from.h &&
      (at.w < from.w || at.h < from.h) && StretchScaled(source, **target, at)) {
    return PendingOutcome::kDrawn;
  }
  if (request.halftone && whole_source && 2 * int64_t{at.w} < from.w &&
      2 * int64_t{at.h} < from.h && StretchReduced(source, **target, at)) {
    return PendingOutcome::kDrawn;
  }
  if (whole_onto_whole && source.Undecoded() && DecodeStraight(source, **target)) {
    return PendingOutcome::kDrawn;
  }
  return PendingOutcome::kNotDrawn;
}

// An undecoded picture copied, not stretched, into a 24-bit bitmap: only the part that
// lands on the target is decoded, straight into the target's rows, where the picture's
// source can decode a part alone. False when that does not apply or the decode failed.
bool BlitFromPending(Bitmap& source, const Surface& target, int32_t x1, int32_t y1, int32_t x,
                     int32_t y, int32_t cx, int32_t cy) {
  if (!source.Undecoded() || &source == target.state.bitmap.get() ||
      target.view.format != PixelFormat::kBgr24) {
    return false;
  }
  ConstPixelView bounds;
  bounds.width = source.width();
  bounds.height = source.height();
  const ClippedTransfer t = ClipTransfer(&bounds, x1, y1, target.view, x, y, cx, cy);
  if (t.empty()) return false;
  return source.DecodeRegionCopy(t.sx, t.sy, target.view.Sub(t.dx, t.dy, t.w, t.h));
}

}  // namespace pictora::gdi::draw
