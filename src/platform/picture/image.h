// The plain result of every reader: an owned 24-bit picture with no handles, and the
// limits every reader applies before it allocates anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/limits.h"
#include "base/numeric.h"
#include "platform/pixels.h"

namespace pictora::picture {

struct AlphaPicture;  // platform/picture.h

// What one read may cost, taken from the process-wide limits when it starts (no
// decompression bombs). Fuzzers lower max_pixels to keep memory small.
struct DecodeLimits {
  uint64_t max_pixels = CurrentLimits().max_pixels;
  uint32_t max_scans = CurrentLimits().max_scans;  // of a JPEG
  // Read the header only: a reader returns the picture's size with no pixels as soon as
  // it would allocate them, having checked everything it checks before that.
  bool size_only = false;
};

// 24 bits: B G R, rows top-down, `stride` bytes apart (3 * width padded to 4).
struct Image {
  bool SizeOnly() const { return pixels.empty(); }

  int32_t width = 0;
  int32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> pixels;

  uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
  pixels::PixelView View() {
    return pixels::PixelView::Of(pixels.data(), width, height, static_cast<ptrdiff_t>(stride),
                                 pixels::PixelFormat::kBgr24);
  }
};

// True when a width x height picture may be decoded: both sides positive, at most
// 65,535 pixels a side (what a bitmap can hold) and at most `limits.max_pixels` pixels.
bool SizeAllowed(int64_t width, int64_t height, const DecodeLimits& limits);

// A picture of the given size with every byte `fill`, or nullopt when the size is not
// allowed. Memory running out throws std::bad_alloc, so that the caller can tell it from
// a file that is no picture. With limits.size_only the picture has its size and no pixels,
// and the reader returns it at once. Readers call this only after checking the header
// against the bytes they hold.
std::optional<Image> NewImage(int64_t width, int64_t height, const DecodeLimits& limits,
                              uint8_t fill = 0);

// A colour with an 8-bit alpha composited over white, rounded to nearest.
inline uint8_t OverWhite(uint32_t value, uint32_t alpha) {
  return RoundedDivideBy255(value * alpha + 255u * (255u - alpha));
}

// Copies rows of 4-byte B,G,R,A pixels into the picture, composited over white.
void CompositeBgraOverWhite(const uint8_t* bgra, size_t bgra_stride, Image& image);

// The picture as B,G,R,A with one alpha byte a pixel from `alpha` (width * height bytes,
// row by row; an empty `alpha` is opaque).
AlphaPicture WithAlpha(const Image& image, const std::vector<uint8_t>& alpha);

// Bounds-checked reads of little- and big-endian integers. Every Has() check comes before
// the read; the readers never index the input any other way.
class ByteView {
 public:
  explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  bool Has(size_t offset, size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  uint8_t U8(size_t o) const { return bytes_[o]; }
  uint16_t U16LE(size_t o) const { return static_cast<uint16_t>(bytes_[o] | (bytes_[o + 1] << 8)); }
  uint32_t U32LE(size_t o) const {
    return static_cast<uint32_t>(bytes_[o]) | (static_cast<uint32_t>(bytes_[o + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[o + 2]) << 16) |
           (static_cast<uint32_t>(bytes_[o + 3]) << 24);
  }
  uint16_t U16BE(size_t o) const { return static_cast<uint16_t>((bytes_[o] << 8) | bytes_[o + 1]); }
  uint32_t U32BE(size_t o) const {
    return (static_cast<uint32_t>(bytes_[o]) << 24) | (static_cast<uint32_t>(bytes_[o + 1]) << 16) |
           (static_cast<uint32_t>(bytes_[o + 2]) << 8) | static_cast<uint32_t>(bytes_[o + 3]);
  }
  std::span<const uint8_t> Sub(size_t offset, size_t count) const {
    return bytes_.subspan(offset, count);
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace pictora::picture
