/*
 * Builds bitmaps and gives access to their pixels, whether the memory is filled at once or a
 * deferred source fills it later. Both factories go through one step that checks the size against
 * the limits and fixes the stride, and only then give the pixel store blank memory or a pending
 * source. Reads, writes and decodes all go through that store, which decides whether the source
 * still has to run. The decode methods hand it a lambda whose result tells it whether pixels were
 * made, decoding failed or nothing was settled. Raw row pointers are finally turned into views
 * that run from the top row down.
 */
#include "platform/draw/bitmap.h"

#include <new>
#include <optional>

#include "base/limits.h"
#include "base/numeric.h"
#include "platform/bitmap_pixels.h"

namespace pictora::gdi::draw {
namespace {

std::atomic<uint32_t> next_token{0x10000};

// Skips 0 when the counter wraps after 2^32 increments, because PixelToken returns 0 for a handle
// that has no token. Relaxed order is enough: each caller needs a distinct number, not an ordering
// with other memory.
uint32_t NewToken() {
  uint32_t token;
  do token = next_token.fetch_add(1, std::memory_order_relaxed);
  while (token == 0);
  return token;
}

bool WithinBitmapLimit(uint64_t bytes) { return bytes <= CurrentLimits().max_bitmap_bytes; }

}  // namespace

// A 24-bit layout 5 pixels wide needs 15 bytes a row, padded to 16; at height 3 the limit is
// checked against 48 bytes. A result of 0 always means refusal, since a valid row has at least 4
// bytes.
uint32_t Bitmap::RowBytes(const BitmapLayout& layout) {
  if (layout.width < 1 || layout.height < 1 || layout.width > kMaxSide ||
      layout.height > kMaxSide) {
    return 0;
  }
  // At most 65535 pixels of 32 bits: the row fits 32 bits.
  const uint64_t row =
      PaddedRowBytes(static_cast<uint32_t>(layout.width), BitsPerPixel(layout.format));
  // Multiplied in 64 bits: 262140 bytes a row times 65535 rows is about 17 billion, which would
  // wrap in 32 bits and slip under the limit.
  return WithinBitmapLimit(row * static_cast<uint64_t>(layout.height)) ? static_cast<uint32_t>(row)
                                                                       : 0;
}

Bitmap::Bitmap(const BitmapLayout& layout, uint32_t stride)
    : Object(Kind::kBitmap),
      layout_(layout),
      stride_(stride),
      token_(NewToken()),
      store_(PixelStore::Shape{layout.width, layout.height, stride, layout.top_down,
                               layout.format == PixelFormat::kBgr24}) {}

std::shared_ptr<Bitmap> Bitmap::Blank(const BitmapLayout& layout) {
  const uint32_t row = RowBytes(layout);
  if (row == 0) return nullptr;
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<Bitmap>(new Bitmap(layout, row));
}

std::shared_ptr<Bitmap> Bitmap::Make(const BitmapLayout& layout, const RGBQUAD* palette,
                                     uint32_t palette_entries) {
  std::shared_ptr<Bitmap> bitmap = Blank(layout);
  if (bitmap == nullptr) return nullptr;
  if (IsIndexed(layout.format)) {
    // The table always gets its full size, 16 entries for a 4-bit format, whatever the caller
    // supplies; surplus entries are ignored. With a count of 0 the palette pointer is never read,
    // so it may be null.
    bitmap->palette_.assign(size_t{1} << BitsPerPixel(layout.format), RGBQUAD{0, 0, 0, 0});
    for (uint32_t i = 0; i < palette_entries && i < bitmap->palette_.size(); ++i) {
      bitmap->palette_[i] = palette[i];
    }
  }
  if (!bitmap->store_.MakeBlank()) return nullptr;
  return bitmap;
}

std::shared_ptr<Bitmap> Bitmap::MakeDeferred(int32_t width, int32_t height,
                                             std::unique_ptr<DeferredPixels> source) {
  if (source == nullptr) return nullptr;
  // This is the layout DeferredPixels::Decode writes, 24-bit and bottom-up, so a source can fill
  // the bitmap's rows directly.
  std::shared_ptr<Bitmap> bitmap =
      Blank(BitmapLayout{width, height, false, PixelFormat::kBgr24, {}});
  if (bitmap == nullptr) return nullptr;
  bitmap->store_.MakePending(std::move(source));
  return bitmap;
}

// A reduced or scaled decode that the source cannot make leaves the bitmap undecoded, so
// that the caller falls back to the full decode (which then records why it failed); one
// that runs out of memory ends the bitmap's pixels as a full one would.
bool Bitmap::DecodeReduced(uint32_t denominator, int32_t* width, int32_t* height,
                           std::unique_ptr<uint8_t[]>* bits, uint32_t* stride) {
  // An empty result says nothing was settled, where false would count as a failed decode and cost
  // the bitmap its pixels.
  const bool done = store_.DecodeInto([&](DeferredPixels& source) -> std::optional<bool> {
    if (source.DecodeReduced(denominator, width, height, bits, stride)) return true;
    return std::nullopt;
  });
  // A source may have allocated a buffer before it gave up; dropping it means the caller never
  // sees pixels from a failed decode.
  if (!done) bits->reset();
  return done;
}

bool Bitmap::DecodeScaled(int32_t width, int32_t height, std::unique_ptr<uint8_t[]>* bits,
                          uint32_t* stride) {
  const bool done = store_.DecodeInto([&](DeferredPixels& source) -> std::optional<bool> {
    if (source.DecodeScaled(width, height, bits, stride)) return true;
    return std::nullopt;
  });
  if (!done) bits->reset();
  return done;
}

bool Bitmap::DecodeCopy(uint8_t* bits, uint32_t stride) {
  // Unlike the reduced decodes, false is passed on as it is: a full decode that fails shows that
  // the picture cannot be read.
  return store_.DecodeInto(
      [&](DeferredPixels& source) -> std::optional<bool> { return source.Decode(bits, stride); });
}

bool Bitmap::DecodeRegionCopy(int32_t x, int32_t y, const PixelView& out) {
  // All three results of DecodeRegion pass through: true, false for bad data, and empty when the
  // source cannot decode a part alone.
  return store_.DecodeInto([&](DeferredPixels& source) { return source.DecodeRegion(x, y, out); });
}

std::unique_ptr<RowDecoder> Bitmap::DecodeRows(int32_t x, int32_t y, int32_t width,
                                               int32_t height) {
  // The sums are widened first, since x = 100 with a width of 2147483647 would overflow 32 bits
  // and could pass the check.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t{x} + width > layout_.width ||
      int64_t{y} + height > layout_.height) {
    return nullptr;
  }
  // Opening the decoder proves nothing of the pixels yet: the store is left as it was,
  // neither vouched for nor failed (unless memory runs out while it opens).
  std::unique_ptr<RowDecoder> rows;
  // The return value is ignored because the empty result never reports success; `rows` carries the
  // outcome and stays null if the lambda does not run.
  store_.DecodeInto([&](DeferredPixels& source) -> std::optional<bool> {
    rows = source.DecodeRows(x, y, width, height);
    return std::nullopt;
  });
  return rows;
}

uint8_t* Bitmap::Bits() { return store_.Write(PixelStore::Coverage::kPart); }

PixelView Bitmap::WriteView() { return ViewOf(Bits()); }

PixelView Bitmap::ViewForOverwrite() { return ViewOf(store_.Write(PixelStore::Coverage::kWhole)); }

// A resident view points into the source's memory, so the caller must hold `*source` for as long
// as it uses the view.
ConstPixelView Bitmap::ReadView(std::shared_ptr<const void>* source) {
  PixelStore::ReadRows rows = store_.Read();
  if (rows.resident) {
    *source = std::move(rows.keep);
    return *rows.resident;
  }
  return ViewOf(rows.bits);
}

bool Bitmap::ShareResidentSource(Bitmap& from) {
  return from.layout_.format == layout_.format && store_.ShareFrom(from.store_);
}

// Bottom-up memory holds the last row first, so the view starts there and steps backwards: with
// height 3 and stride 16, `top` is bits + 32 and the stride is -16. The view borrows the colour
// table, so it must not outlive the bitmap.
template <class Byte>
pixels::BasicPixelView<Byte> Bitmap::ViewOf(Byte* bits) const {
  pixels::BasicPixelView<Byte> view;
  if (bits == nullptr) return view;
  view.width = layout_.width;
  view.height = layout_.height;
  view.format = layout_.format;
  view.masks = layout_.masks;
  view.palette = palette_.data();
  view.palette_size = static_cast<uint32_t>(palette_.size());
  if (layout_.top_down) {
    view.top = bits;
    view.stride = static_cast<ptrdiff_t>(stride_);
  } else {
    view.top = bits + static_cast<ptrdiff_t>(stride_) * (layout_.height - 1);
    view.stride = -static_cast<ptrdiff_t>(stride_);
  }
  return view;
}

}  // namespace pictora::gdi::draw
