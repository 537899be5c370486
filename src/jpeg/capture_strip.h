// What the two ways of sampling a picture through the drawing layer share: the 24-bit
// capture surface that plane rows are drawn into, and the padding of what was drawn.
#pragma once

#include <cstdint>

#include "jpeg/components.h"
#include "jpeg/sampling.h"
#include "platform/gdi.h"

namespace pictora::jpeg {

struct EncoderState;  // encoder_state.h

// Plane rows captured into a strip surface at each call.
inline constexpr int32_t kStripRows = 32;

// Records a picture of width x height, 8-bit samples, in the encoder's state before its
// planes are sampled. False when there are no planes to build: a picture without pixels (or
// a negative size, which would make a top-down surface), or one too large for decoders to
// read.
bool StartSampling(EncoderState& s, int32_t width, int32_t height);

// A 24-bit bottom-up DIB section of whole blocks in its own memory context, stretched into
// with HALFTONE, whose pixels are sampled through its view. It goes, with its context,
// whichever way the call ends.
gdi::MemorySurface MakeCaptureSurface(const CaptureSize& size);

// After plane rows [first, first + rows) were drawn at device rows from `top` + first of
// `mem` (the real ones: those below the plane's height): the last column repeated into the
// padding columns, then the last row into the padding rows.
void PadCapturedRows(gdi::HDC mem, const PlaneGeometry& p, int32_t first, int32_t rows,
                     int32_t top);

}  // namespace pictora::jpeg
