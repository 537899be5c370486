// A bitmap owns its pixel memory (or the deferred source that will fill it) and its colour
// table. Sizes are checked before anything is allocated.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "platform/bitmap_pixels.h"
#include "platform/draw/objects.h"
#include "platform/draw/pixel_format.h"
#include "platform/draw/pixel_store.h"
#include "platform/gdi.h"

namespace pictora::gdi::draw {

struct BitmapLayout {
  int32_t width = 0;   // 1 .. 65535
  int32_t height = 0;  // 1 .. 65535, the height without its sign
  bool top_down = false;
  PixelFormat format = PixelFormat::kBgr24;
  ChannelMasks masks;  // masked formats only
};

class Bitmap final : public Object {
 public:
  static constexpr int32_t kMaxSide = 65535;

  // Bytes in one row, padded to 4, or 0 when the layout is beyond the side limit or the
  // whole bitmap beyond the process's bitmap limit (1 GiB unless lowered).
  static uint32_t RowBytes(const BitmapLayout& layout);
  // A bitmap with every byte 0 and the given colour table (indexed formats; missing entries
  // are black). Null when the layout is invalid, too large or memory runs out.
  static std::shared_ptr<Bitmap> Make(const BitmapLayout& layout, const RGBQUAD* palette = nullptr,
                                      uint32_t palette_entries = 0);
  // A 24-bit bottom-up bitmap whose pixels `source` supplies on first touch. The bitmap
  // limit applies now and again when its memory is taken (failing then as memory that
  // runs out).
  static std::shared_ptr<Bitmap> MakeDeferred(int32_t width, int32_t height,
                                              std::unique_ptr<DeferredPixels> source);

  const BitmapLayout& layout() const { return layout_; }
  int32_t width() const { return layout_.width; }
  int32_t height() const { return layout_.height; }
  PixelFormat format() const { return layout_.format; }
  uint16_t bits_per_pixel() const { return BitsPerPixel(layout_.format); }
  uint32_t stride() const { return stride_; }
  uint64_t byte_size() const { return uint64_t{stride_} * static_cast<uint64_t>(layout_.height); }
  uint32_t token() const { return token_; }
  // The colour table (2, 16 or 256 entries for indexed formats, else empty).
  std::vector<RGBQUAD>& palette() { return palette_; }
  const std::vector<RGBQUAD>& palette() const { return palette_; }

  // The lock of the pixels and the colour table, taken through PixelLock and PixelAccess
  // (shared to read, exclusive to write) by every call that reaches them through a handle.
  std::shared_mutex& pixel_mutex() { return pixel_mutex_; }

  // Write access, under the exclusive lock. Every caller that may write the pixels, or
  // hands their memory out, takes one of these; a deferred bitmap then gets memory of its
  // own first.
  //
  // The pixels, decoding deferred ones first; nullptr when memory for them ran out.
  uint8_t* Bits();
  // A view of all pixels (decoding deferred ones first); `top` is null without memory.
  PixelView WriteView();
  // The same for a caller that writes every pixel before it reads any: a deferred bitmap
  // gets its memory (fresh, all zero) and drops its source, since nothing it would decode
  // could still be seen.
  PixelView ViewForOverwrite();

  // Read access, under the lock (shared at least), for a caller that only reads: a still deferred
  // bitmap whose source holds the pixels in this bitmap's layout gives them where they lie, and
  // `*source` then keeps them (it is left alone otherwise); any other bitmap its own memory,
  // made as WriteView() makes it.
  ConstPixelView ReadView(std::shared_ptr<const void>* source);
  // Makes this still undecoded bitmap a second reader of `from`'s source, where that source
  // holds its pixels in the layout both bitmaps share: this bitmap's own pending pixels are
  // dropped, as a copy of the whole of `from` over the whole of it would leave nothing of
  // them. False, with nothing changed, when that does not apply.
  bool ShareResidentSource(Bitmap& from);
  // A deferred bitmap that has not been decoded yet, and its source (for reduced decodes).
  bool Undecoded() const { return store_.undecoded(); }
  // A reduced decode of a still undecoded bitmap (serialised with the full decode); false
  // when the bitmap has been decoded meanwhile or the source cannot do it.
  bool DecodeReduced(uint32_t denominator, int32_t* width, int32_t* height,
                     std::unique_ptr<uint8_t[]>* bits, uint32_t* stride);
  // The same for a source drawn at any size (DeferredPixels::DecodeScaled).
  bool DecodeScaled(int32_t width, int32_t height, std::unique_ptr<uint8_t[]>* bits,
                    uint32_t* stride);
  // Why the pixels could not be made (kNone while they could, or are not needed yet).
  PixelsFailure failure() const { return store_.failure(); }
  // The pixels can be had without decoding (see PixelStore::vouched).
  bool vouched() const { return store_.vouched(); }
  // A full decode of a still undecoded bitmap into someone else's rows of the same size
  // (24-bit, bottom-up, `stride` bytes apart), the bitmap itself staying undecoded; false
  // when it has been decoded meanwhile or decoding failed (the rows then hold anything,
  // and the bitmap is left without pixels, as a failed decode of its own leaves it).
  bool DecodeCopy(uint8_t* bits, uint32_t stride);
  // The same for the part of the picture from (x, y) that fills the 24-bit view `out`;
  // false as well when the source cannot decode a part alone (nothing is written then).
  bool DecodeRegionCopy(int32_t x, int32_t y, const PixelView& out);
  // A decoder of the rows of a rectangle of a still undecoded bitmap (DecodeRowsOf).
  std::unique_ptr<RowDecoder> DecodeRows(int32_t x, int32_t y, int32_t width, int32_t height);

 private:
  Bitmap(const BitmapLayout& layout, uint32_t stride);
  // A bitmap of `layout` with its row size and token but no pixels or source yet; null
  // when the layout is beyond the limits.
  static std::shared_ptr<Bitmap> Blank(const BitmapLayout& layout);
  template <class Byte>
  pixels::BasicPixelView<Byte> ViewOf(Byte* bits) const;

  BitmapLayout layout_;
  uint32_t stride_ = 0;
  uint32_t token_ = 0;
  std::vector<RGBQUAD> palette_;
  std::shared_mutex pixel_mutex_;  // taken before the store's own lock, never after
  PixelStore store_;
};

}  // namespace pictora::gdi::draw
