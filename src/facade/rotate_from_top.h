// Odd quarter turns (90 and 270 degrees) of a JPEG source drawn while it decodes: each
// column of the turned picture reads one or two neighbouring source rows, so the columns
// are drawn as their rows arrive from the top and the source is never held whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "facade/rotate_draw.h"
#include "platform/gdi.h"

namespace pictora::facade {

// What RotateDraw draws onto the 24-bit bitmap `target` (a separate bitmap) from a
// width x height source decoded from `jpeg`, for the same centre, angle and key colour.
// True when drawn; false when the source's data proved unreadable (what was drawn before
// stays); nothing when this cannot be done here (not an odd quarter turn, a source this
// decode cannot hand over, a target of another format), and then any pixel it drew is one
// RotateDraw draws the same, so the caller draws the turn as usual.
std::optional<bool> QuarterTurnFromTop(std::span<const uint8_t> jpeg, int32_t width, int32_t height,
                                       gdi::HBITMAP target, int32_t xc, int32_t yc,
                                       double angle_degrees, KeyColour key);

}  // namespace pictora::facade
