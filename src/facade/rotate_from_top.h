// Odd quarter turns (90 and 270 degrees) of a JPEG source drawn while it decodes: each
// column of the turned picture reads one or two neighbouring source rows, so the columns
// are drawn as their rows arrive from the top and the source is never held whole.
#pragma once

#include <cstdint>
#include <optional>

#include "facade/rotate_draw.h"
#include "platform/gdi.h"

namespace pictora::facade {

// Whether `angle_degrees` is an odd multiple of 90 (what QuarterTurnFromTop draws).
bool TurnsByAnOddQuarter(double angle_degrees);

// What RotateDraw draws onto the 24-bit bitmap `target` (a separate bitmap) from the
// width x height source whose rows `rows` decodes from the top, for the same centre, angle
// and key colour. True when drawn; false when the source's data proved unreadable (what was
// drawn before stays); nothing when this cannot be done here (not an odd quarter turn, a
// target of another format or that the turn misses), and then any pixel it drew is one
// RotateDraw draws the same, so the caller draws the turn as usual from the decoded source.
std::optional<bool> QuarterTurnFromTop(gdi::RowDecoder& rows, int32_t width, int32_t height,
                                       gdi::HBITMAP target, int32_t xc, int32_t yc,
                                       double angle_degrees, KeyColour key);

}  // namespace pictora::facade
