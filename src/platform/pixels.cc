/*
 * Supplies the parts of the pixel layout that are not inline: channel masks, bits per pixel and
 * clipped sub-views. Masks are checked once, when ChannelMasks::Make splits them into shift and
 * width through Channel::Of. Sub narrows a view by moving its top pointer, without touching
 * pixels.
 */
#include "platform/pixels.h"

#include <algorithm>
#include <bit>

namespace pictora::pixels {
namespace {

// A bitmap's channels are never empty, lie within its pixel and leave room for another.
bool MakeChannel(uint32_t mask, uint32_t bits_per_pixel, Channel* out) {
  if (mask == 0) return false;
  // The width test comes first because shifting a 32-bit value by 32 is undefined.
  if (bits_per_pixel < 32 && (mask >> bits_per_pixel) != 0) return false;
  const std::optional<Channel> channel = Channel::Of(mask);
  if (!channel || channel->bits >= 32) return false;
  *out = *channel;
  return true;
}

}  // namespace

std::optional<Channel> Channel::Of(uint32_t mask) {
  // Handled apart because countr_zero(0) is 32, an undefined shift below.
  if (mask == 0) return Channel{};
  const int shift = std::countr_zero(mask);
  const uint32_t run = mask >> shift;
  // A run of ones plus one shares no bit with it: 0x03E0 gives 0x1F & 0x20 = 0, while 0x0500 gives
  // 5 & 6 = 4 and is refused.
  if ((run & (run + 1)) != 0) return std::nullopt;  // not one contiguous run of ones
  return Channel{mask, static_cast<uint8_t>(shift), static_cast<uint8_t>(std::popcount(mask))};
}

uint16_t BitsPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::kIndex1:
      return 1;
    case PixelFormat::kIndex4:
      return 4;
    case PixelFormat::kIndex8:
      return 8;
    case PixelFormat::kMasked16:
      return 16;
    case PixelFormat::kBgr24:
      return 24;
    case PixelFormat::kBgrx32:
    case PixelFormat::kMasked32:
      return 32;
  }
  return 0;
}

bool ChannelMasks::Make(uint32_t red, uint32_t green, uint32_t blue, uint32_t bits_per_pixel,
                        ChannelMasks* out) {
  if ((red & green) || (red & blue) || (green & blue)) return false;
  // Stops at the first bad channel, so on false `out` may be partly written.
  return MakeChannel(red, bits_per_pixel, &out->red) &&
         MakeChannel(green, bits_per_pixel, &out->green) &&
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

// Masks suffice, as Channel::Of derives shift and width from them.
bool ChannelMasks::operator==(const ChannelMasks& other) const {
  return red.mask == other.red.mask && green.mask == other.green.mask &&
         blue.mask == other.blue.mask;
}

template <class Byte>
BasicPixelView<Byte> BasicPixelView<Byte>::Sub(int32_t x, int32_t y, int32_t w, int32_t h) const {
  // Clips in 64 bits, so x + w cannot overflow; x = -2 with w = 5 keeps columns 0 to 2.
  const Rect inside = Rect::Sized(x, y, w, h).Intersect(bounds());
  BasicPixelView sub = *this;
  sub.top = nullptr, sub.width = 0, sub.height = 0;
  if (top == nullptr || inside.empty()) return sub;
  // At 4 bits a pixel, left edge 2 is bit 8, hence byte 1; left edge 3 is bit 12, which no byte
  // pointer can express.
  const uint64_t first_bit = static_cast<uint64_t>(inside.left) * BitsPerPixel(format);
  if (first_bit % 8 != 0) return sub;
  // Inside the view: every edge fits its 32 bits.
  sub.top = Row(static_cast<int32_t>(inside.top)) + first_bit / 8;
  sub.width = static_cast<int32_t>(inside.width());
  sub.height = static_cast<int32_t>(inside.height());
  return sub;
}

// The header declares these two instantiations extern, and Sub's body is visible only here, so
// they must be emitted here.
template struct BasicPixelView<uint8_t>;
template struct BasicPixelView<const uint8_t>;

}  // namespace pictora::pixels
