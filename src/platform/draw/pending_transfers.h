// The shortcuts for a source bitmap whose pixels are not made yet, tried once at the top of
// BitBlt and StretchBlt: each draws what the call asks without decoding the whole picture
// into the source's own memory (a reduced or scaled decode, a decode straight into the
// target's rows, of all of it or of the part that lands there, or sharing its resident
// rows). The calls themselves only say what they copy where.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/draw/bitmap.h"
#include "platform/draw/surface.h"

namespace pictora::gdi::draw {

struct BlitRect {
  int32_t x, y, w, h;
};

// Resamples the source rectangle `s` of `from` onto the rectangle `d` of `to` (both
// normalised), mirrored where asked (stretch_blit.cc).
void StretchView(const ConstPixelView& from, BlitRect s, bool same_bitmap, const PixelView& to,
                 BlitRect d, bool mirror_x, bool mirror_y, bool halftone);

// A StretchBlt from `source` as the caller asked it (`asked`, before normalising) and
// normalised (`s` onto `d`).
struct PendingStretch {
  BlitRect asked_target, asked_source, d, s;
  bool mirror_x, mirror_y, halftone, overwrite_all;
};
enum class PendingOutcome : uint8_t { kDrawn, kNotDrawn, kFailed };

// Tries the shortcuts with both bitmaps' locks held; makes the target surface into
// `*target` on the way (kFailed when that fails). kNotDrawn: the caller draws from the
// source's pixels as usual, into `*target`.
PendingOutcome StretchFromPending(DcState target_state, Bitmap& source,
                                  const PendingStretch& request, std::optional<Surface>* target);
// The part of an undecoded picture that a SRCCOPY BitBlt copies from (x1, y1) to the
// rectangle (x, y, cx, cy) of a 24-bit target, decoded straight into the target's rows
// where its source can decode a part alone. False when that does not apply or failed.
bool BlitFromPending(Bitmap& source, const Surface& target, int32_t x1, int32_t y1, int32_t x,
                     int32_t y, int32_t cx, int32_t cy);

}  // namespace pictora::gdi::draw
