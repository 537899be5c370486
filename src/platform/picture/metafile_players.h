// The two record players behind PlayMetafile: each walks the records from the header on,
// plays them on the canvas and counts what it reads and skips. False when a record does
// not hold what it claims, the records run out before the end record, or the canvas fails.
#pragma once

#include "platform/picture/image.h"
#include "platform/picture/metafile.h"
#include "platform/picture/metafile_canvas.h"

namespace pictora::picture::metafile {

bool PlayEmf(const ByteView& bytes, const MetafileInfo& info, Canvas& canvas,
             PlaybackResult* result);
// EMF records beyond the classic ones, played by the EMF player: GRADIENTFILL and
// ALPHABLEND (drawn at the constant opacity of its blend; a DIB's own alpha is not read).
bool PlayGradientFill(const ByteView& record, Canvas& canvas);
bool PlayAlphaBlend(const ByteView& record, Canvas& canvas);
bool PlayWmf(const ByteView& bytes, const MetafileInfo& info, Canvas& canvas,
             PlaybackResult* result);

}  // namespace pictora::picture::metafile
