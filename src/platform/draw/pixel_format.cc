/*
 * Checks red, green and blue bit masks and derives each channel's shift and width from its mask;
 * the 16- and 32-bit defaults take the same path through Make and MakeChannel.
 */
#include "platform/draw/pixel_format.h"

#include <bit>

namespace pictora::gdi::draw {
namespace {

bool MakeChannel(uint32_t mask, uint32_t bits_per_pixel, Channel* out) {
  if (mask == 0) return false;
  // Shifting a 32-bit value by 32 is undefined, so only narrower pixels get this range test.
  if (bits_per_pixel < 32 && (mask >> bits_per_pixel) != 0) return false;
  // For 0x03E0 the shift is 5 and the run 0x1F; 0x1F & 0x20 is 0, so it passes with 5 bits.
  int shift = std::countr_zero(mask);
  uint32_t run = mask >> shift;
  if ((run & (run + 1)) != 0) return false;  // not one contiguous run of ones
  int bits = std::popcount(mask);
  // 0xFFFFFFFF gets this far because run + 1 wraps to 0.
  if (bits >= 32) return false;
  *out = Channel{mask, static_cast<uint8_t>(shift), static_cast<uint8_t>(bits)};
  return true;
}

}  // namespace

uint16_t BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::kIndex1: return 1;
    case PixelFormat::kIndex4: return 4;
    case PixelFormat::kIndex8: return 8;
    case PixelFormat::kMasked16: return 16;
    case PixelFormat::kBgr24: return 24;
    case PixelFormat::kBgrx32:
    case PixelFormat::kMasked32: return 32;
  }
  return 0;
}

bool ChannelMasks::Make(uint32_t red, uint32_t green, uint32_t blue, uint32_t bits_per_pixel,
                        ChannelMasks* out) {
  if ((red & green) || (red & blue) || (green & blue)) return false;
  // A failure at green or blue leaves the earlier channels already written to out.
  return MakeChannel(red, bits_per_pixel, &out->red) && MakeChannel(green, bits_per_pixel, &out->green) &&
         MakeChannel(blue, bits_per_pixel, &out->blue);
}

ChannelMasks ChannelMasks::Default16() {
  ChannelMasks m;
  Make(0x7C00, 0x03E0, 0x001F, 16, &m);
  return m;
}

ChannelMasks ChannelMasks::Default32() {
  ChannelMasks m;
  Make(0xFF0000, 0x00FF00, 0x0000FF, 32, &m);
  return m;
}

// MakeChannel derives shift and bits from the mask, so comparing masks is enough.
bool ChannelMasks::operator==(const ChannelMasks& other) const {
  return red.mask == other.red.mask && green.mask == other.green.mask && blue.mask == other.blue.mask;
}

}  // namespace pictora::gdi::draw
