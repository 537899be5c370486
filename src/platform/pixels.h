// How pixels are laid out in memory, and the non-owning view that every pixel kernel takes
// (conversion, blit, stretch, sampling, orientation, rotation, blending, blur, glyphs).
// A view describes pixels someone else owns: a bitmap of the drawing layer, a picture's
// rows, or plain memory in a test. It never allocates and never frees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "base/numeric.h"

namespace pictora::gdi {
struct RGBQUAD;  // the drawing layer's colour-table entry: B, G, R, reserved
}

namespace pictora::pixels {

enum class PixelFormat : uint8_t {
  kIndex1,    // 1 bit: colour-table index, leftmost pixel in the highest bit of a byte
  kIndex4,    // 4 bits: colour-table index, leftmost pixel in the high nibble
  kIndex8,    // 8 bits: colour-table index
  kMasked16,  // 16 bits: little-endian word, channels where the masks say (BI_RGB: 0 R5 G5 B5)
  kBgr24,     // 24 bits: B G R
  kBgrx32,    // 32 bits: B G R X, X reserved (BI_RGB, or bit fields with the standard masks)
  kMasked32,  // 32 bits: little-endian word, channels where the masks say (BI_BITFIELDS)
};

uint16_t BitsPerPixel(PixelFormat format);
inline bool IsIndexed(PixelFormat format) { return format <= PixelFormat::kIndex8; }

// One channel of a bit-field format: the mask, its lowest bit and its width in bits (0 for
// a channel the format does not have).
struct Channel {
  uint32_t mask = 0;
  uint8_t shift = 0;
  uint8_t bits = 0;

  // The channel whose bits `mask` sets (none set: a channel without bits); nothing for a
  // mask whose bits are not one contiguous run.
  static std::optional<Channel> Of(uint32_t mask);
  // This channel's value in `word` scaled to 0..255, rounding half up (bits > 0).
  uint8_t Expand(uint32_t word) const {
    const uint64_t top = (uint64_t{1} << bits) - 1;
    return static_cast<uint8_t>(DivideRoundHalfUp(((word & mask) >> shift) * uint64_t{255}, top));
  }
  // An 8-bit value scaled to this channel, rounding half up, in its place in a word.
  uint32_t Compress(uint8_t value) const {
    const uint64_t top = (uint64_t{1} << bits) - 1;
    return static_cast<uint32_t>(DivideRoundHalfUp(value * top, 255)) << shift;
  }
};
// Red, green and blue channels of a 16- or 32-bit bit-field format.
struct ChannelMasks {
  Channel red, green, blue;
  // Contiguous, non-empty, non-overlapping masks within `bits_per_pixel` bits; else false.
  static bool Make(uint32_t red, uint32_t green, uint32_t blue, uint32_t bits_per_pixel,
                   ChannelMasks* out);
  static ChannelMasks Default16();  // 0x7C00, 0x03E0, 0x001F
  static ChannelMasks Default32();  // 0xFF0000, 0x00FF00, 0x0000FF
  bool operator==(const ChannelMasks& other) const;
};

// A rectangle of pixels, right and bottom excluded, with 64-bit edges: an edge made from
// 32-bit coordinates, extents and offsets never overflows, so every clip of the drawing
// layer is one Intersect.
struct Rect {
  int64_t left = 0, top = 0, right = 0, bottom = 0;

  // w x h pixels from (x, y); none for an extent below 1.
  static Rect Sized(int64_t x, int64_t y, int64_t w, int64_t h) {
    return {x, y, x + (w > 0 ? w : 0), y + (h > 0 ? h : 0)};
  }
  bool empty() const { return right <= left || bottom <= top; }
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
  // The pixels this rectangle and `other` share (empty when they share none).
  Rect Intersect(const Rect& other) const {
    return {left > other.left ? left : other.left, top > other.top ? top : other.top,
            right < other.right ? right : other.right,
            bottom < other.bottom ? bottom : other.bottom};
  }
  // The same pixels, moved by (dx, dy).
  Rect Moved(int64_t dx, int64_t dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  bool operator==(const Rect&) const = default;
};

// A rectangle of pixels someone else owns. Row 0 is the top row as the drawing calls count;
// `stride` is the signed step in bytes from a row to the one below it, negative for a
// bottom-up bitmap (top row last in memory). `Byte` is uint8_t for pixels that may be
// written (PixelView) and const uint8_t for pixels that are only read (ConstPixelView);
// a PixelView converts to a ConstPixelView wherever one is asked for.
template <class Byte>
struct BasicPixelView {
  // T as the rows hold it: const when the view is read-only.
  template <class T>
  using Element = std::conditional_t<std::is_const_v<Byte>, const T, T>;

  Byte* top = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;
  PixelFormat format = PixelFormat::kBgr24;
  const gdi::RGBQUAD* palette = nullptr;  // indexed formats: `palette_size` entries
  uint32_t palette_size = 0;
  ChannelMasks masks;  // masked formats

  // A view of plain memory with no colour table or masks.
  static BasicPixelView Of(Byte* top, int32_t width, int32_t height, ptrdiff_t stride,
                           PixelFormat format) {
    BasicPixelView v;
    v.top = top, v.width = width, v.height = height, v.stride = stride, v.format = format;
    return v;
  }
  // The same for rows stored bottom-up, `row_bytes` apart from `bottom`, the bottom row and
  // the first in memory (the layout of a DIB section and of deferred pixels).
  static BasicPixelView BottomUp(Byte* bottom, int32_t width, int32_t height, uint32_t row_bytes,
                                 PixelFormat format) {
    return Of(bottom + static_cast<ptrdiff_t>(row_bytes) * (height - 1), width, height,
              -static_cast<ptrdiff_t>(row_bytes), format);
  }

  // Row y (0 at the top), seen as elements of T: uint8_t for bytes, uint32_t for 32-bit
  // pixels (rows of a 32-bit format are 4-byte aligned in every bitmap the layer makes).
  template <class T = uint8_t>
  Element<T>* Row(int32_t y) const {
    return reinterpret_cast<Element<T>*>(top + static_cast<ptrdiff_t>(y) * stride);
  }
  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rect bounds() const { return Rect{0, 0, width, height}; }
  bool empty() const { return top == nullptr || width <= 0 || height <= 0; }
  bool bottom_up() const { return stride < 0; }
  // Bytes that one row's pixels cover (without padding).
  size_t RowBytes() const { return (static_cast<size_t>(width) * BitsPerPixel(format) + 7) / 8; }

  // A view of `like`'s format, colour table and masks over other rows.
  template <class OtherByte>
  static BasicPixelView Like(const BasicPixelView<OtherByte>& like, Byte* top, int32_t width,
                             int32_t height, ptrdiff_t stride) {
    BasicPixelView v = Of(top, width, height, stride, like.format);
    v.palette = like.palette, v.palette_size = like.palette_size, v.masks = like.masks;
    return v;
  }

  // The part of the rectangle (x, y, w, h) that lies inside this view, sharing its pixels,
  // colour table and masks. Empty (top null, no size) when nothing is inside, and for 1- and
  // 4-bit formats when the left edge does not fall on a byte boundary.
  BasicPixelView Sub(int32_t x, int32_t y, int32_t w, int32_t h) const;

  // The same pixels, to be read only.
  operator BasicPixelView<const Byte>() const requires(!std::is_const_v<Byte>) {
    return BasicPixelView<const Byte>::Like(*this, top, width, height, stride);
  }
};
using PixelView = BasicPixelView<uint8_t>;
using ConstPixelView = BasicPixelView<const uint8_t>;
extern template struct BasicPixelView<uint8_t>;
extern template struct BasicPixelView<const uint8_t>;

}  // namespace pictora::pixels
