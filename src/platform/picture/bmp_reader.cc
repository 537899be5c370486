// BMP files: a 14-byte file header, then a device-independent bitmap.
#include "platform/picture/dib_reader.h"
#include "platform/picture/readers.h"

namespace pictora::picture {

namespace {

// Where the DIB starts and its pixels within it, or nothing when the file header is none.
std::optional<size_t> PixelOffset(const ByteView& file) {
  if (!file.Has(0, 14) || file.U8(0) != 'B' || file.U8(1) != 'M') return std::nullopt;
  const uint32_t pixels = file.U32LE(10);
  if (pixels < 14) return std::nullopt;
  return size_t{pixels} - 14;
}

}  // namespace

bool CopyPlainBmp24(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                    const pixels::PixelView& out) {
  const std::optional<size_t> offset = PixelOffset(ByteView(bytes));
  return offset && CopyPlainDib24(ByteView(bytes.subspan(14)), *offset, limits, out);
}

std::optional<pixels::ConstPixelView> PlainBmp24Rows(std::span<const uint8_t> bytes,
                                                     const DecodeLimits& limits) {
  const std::optional<size_t> offset = PixelOffset(ByteView(bytes));
  if (!offset) return std::nullopt;
  return PlainDib24Rows(ByteView(bytes.subspan(14)), *offset, limits);
}

std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<size_t> offset = PixelOffset(ByteView(bytes));
  if (!offset) return std::nullopt;
  return DecodeDib(ByteView(bytes.subspan(14)), *offset, false, limits);
}

}  // namespace pictora::picture
