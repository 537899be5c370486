// The project's own interface to a bitmap's pixels beside the platform's names: sources
// of pixels that arrive later, and why a bitmap may have none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/pixels.h"

namespace pictora::gdi {

// A bitmap's handle, as gdi.h names it (the same alias, declared here too so that this
// header stays free of gdi.h's platform macros, which clash with libjpeg's).
using HANDLE32 = uint32_t;
using HBITMAP = HANDLE32;

// The rows of a picture, or of a rectangle of it, decoded from its top a few at a time for
// a caller that reads each once and keeps none (an encoder sampling a copy of the
// picture): the pixels Decode gives them, without the picture's size in memory.
class RowDecoder {
 public:
  virtual ~RowDecoder() = default;
  // The next out.height rows into `out` (24-bit B,G,R, the rectangle's width). False when
  // the data cannot be decoded (corrupt, cut short, over a limit) or more rows are asked
  // than are left; throws std::bad_alloc when memory runs out.
  virtual bool Read(const pixels::PixelView& out) = 0;
  // After the last row: reads the data through to its end and checks it as Decode does.
  // True when every row was read and the data is whole.
  virtual bool Finish() = 0;
};

// Pixels that arrive later. A picture whose pixels are expensive (a JPEG) makes its bitmap
// with a deferred source: the size is known at once, the pixels are decoded the first time
// anything reads or writes them. A HALFTONE StretchBlt that shrinks an undecoded bitmap to
// less than half its size in both directions may ask for a reduced decode instead, and one
// that shrinks it at all asks a source that draws at any size for the target's size.
//
// A decode that fails leaves the bitmap without pixels for good: every call that needs
// them fails as for a bitmap whose memory ran out (no partial or black rows are ever
// drawn from), and PixelsFailureOf tells why.
//
// Pixels that the source already holds in the bitmap's layout (ResidentView) are read
// where they lie, and a one-to-one StretchBlt of the whole of such a bitmap over the whole
// of an undecoded 24-bit bitmap of its size leaves the target deferred on the same source:
// each bitmap copies the pixels into memory of its own only when something writes to it.
//
// The contract every source keeps, which the bitmaps that use it rely on:
// - Every call gives the same pixels: a bitmap may decode a part, a reduced copy or the
//   whole at different times (or never the whole) and must see one picture.
// - A source that offers ResidentView may be shared by several bitmaps, each serialising
//   only its own calls, so every call of such a source (Decode, DecodeReduced,
//   DecodeScaled, DecodeRegion and ResidentView) must be safe to run from several threads
//   at once.
class DeferredPixels {
 public:
  virtual ~DeferredPixels() = default;
  // Decodes the whole picture as 24-bit B,G,R rows, bottom-up, `stride` bytes apart,
  // writing every pixel: into the bitmap's own fresh memory (all zero), or straight into
  // the rows of a bitmap that a one-to-one copy of the whole picture covers. Returns false
  // when the data cannot be decoded whole (corrupt, cut short, over a limit; whatever was
  // written stays); throws std::bad_alloc when memory runs out.
  virtual bool Decode(uint8_t* bits, uint32_t stride) = 0;
  // Decodes at 1/denominator of the size (denominator 2, 4 or 8); the size is libjpeg's
  // ceil(width / denominator) x ceil(height / denominator). Same layout and failures as
  // Decode; false as well, with nothing made, when this source has no reduced decode.
  virtual bool DecodeReduced(uint32_t /*denominator*/, int32_t* /*width*/, int32_t* /*height*/,
                             std::unique_ptr<uint8_t[]>* /*bits*/, uint32_t* /*stride*/) {
    return false;
  }
  // Draws the whole picture at width x height, for a source that can draw at any size (a
  // metafile played straight at a thumbnail's size): same layout and failures as
  // DecodeReduced, and false, with nothing made, when this source cannot.
  virtual bool DecodeScaled(int32_t /*width*/, int32_t /*height*/,
                            std::unique_ptr<uint8_t[]>* /*bits*/, uint32_t* /*stride*/) {
    return false;
  }
  // Decodes only the out.width x out.height pixels from (x, y) of the picture (rows from
  // its top) into `out` (24 bits), checking the data as Decode does, with its results; or
  // nothing, with nothing written, when this source cannot decode a part alone.
  virtual std::optional<bool> DecodeRegion(int32_t /*x*/, int32_t /*y*/,
                                           const pixels::PixelView& /*out*/) {
    return std::nullopt;
  }
  // A decoder of the rows of the width x height rectangle from (x, y) (rows from the
  // picture's top), independent of this source once made; or nothing when this source
  // cannot decode rows that way (the caller then decodes as usual).
  virtual std::unique_ptr<RowDecoder> DecodeRows(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                                                 int32_t /*height*/) {
    return nullptr;
  }
  // The pixels where this source already holds them in the bitmap's own layout: 24-bit
  // B,G,R rows of the picture's size, each padded with zeros to a multiple of 4 bytes, in
  // either row order; checked as Decode checks them under the limits as they stand now.
  // Nothing when Decode has to make them (or a source may make them here, into memory of its
  // own that it keeps: a reader asks only when it needs the whole picture). The view stays
  // valid while the source lives.
  virtual std::optional<pixels::ConstPixelView> ResidentView() const { return std::nullopt; }
};
// Why a bitmap has no pixels: kNone while it has them or has not needed them yet (and for
// an unknown handle); kUnreadable when its deferred source could not decode them;
// kOutOfMemory when memory for them (or for decoding them) ran out.
enum class PixelsFailure : uint8_t { kNone, kUnreadable, kOutOfMemory };

// A 24-bit top-level DIB section of width x height whose pixels come from `source`.
HBITMAP CreateDeferredBitmap(int32_t width, int32_t height, std::unique_ptr<DeferredPixels> source);

// Why the bitmap's pixels could not be made (above); kNone for an unknown handle.
PixelsFailure PixelsFailureOf(HBITMAP bitmap);
// The same after making sure the pixels can be had: a deferred bitmap whose source has not
// yet made them in any form (whole, reduced or in part) nor shown them where they lie is
// read now, which decodes it unless they lie ready; one whose source has is not decoded
// again, since the source makes the same pixels on every call.
PixelsFailure CheckPixels(HBITMAP bitmap);

// The rows of the width x height rectangle from (x, y) of a deferred bitmap whose pixels
// are not made yet, decoded from the top as they are read (DeferredPixels::DecodeRows);
// the bitmap stays as it is. Nothing when it has pixels of its own or its source cannot;
// memory running out while it opens leaves the bitmap without pixels, as its decode would.
std::unique_ptr<RowDecoder> DecodeRowsOf(HBITMAP bitmap, int32_t x, int32_t y, int32_t width,
                                         int32_t height);

}  // namespace pictora::gdi
