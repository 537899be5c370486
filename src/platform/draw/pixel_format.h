// How pixels are laid out in memory, and the non-owning view that every pixel kernel of the
// drawing layer takes (conversion, blit, stretch, parallelogram mapping).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"

namespace pictora::gdi::draw {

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

// One channel of a bit-field format: the mask, its lowest bit and its width in bits.
struct Channel {
  uint32_t mask = 0;
  uint8_t shift = 0;
  uint8_t bits = 0;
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

// A rectangle of pixels someone else owns. Row 0 is the top row as the drawing calls
// count; `stride` is negative for a bottom-up bitmap (top row last in memory).
struct PixelView {
  uint8_t* top = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;
  PixelFormat format = PixelFormat::kBgr24;
  const RGBQUAD* palette = nullptr;  // indexed formats: `palette_size` entries
  uint32_t palette_size = 0;
  ChannelMasks masks;  // masked formats

  // A view of plain memory with no colour table or masks.
  static PixelView Of(uint8_t* top, int32_t width, int32_t height, ptrdiff_t stride, PixelFormat format) {
    PixelView v;
    v.top = top, v.width = width, v.height = height, v.stride = stride, v.format = format;
    return v;
  }

  uint8_t* Row(int32_t y) const { return top + static_cast<ptrdiff_t>(y) * stride; }
  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

}  // namespace pictora::gdi::draw
