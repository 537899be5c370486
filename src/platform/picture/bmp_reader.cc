// BMP files: a 14-byte file header, then a device-independent bitmap.
#include "platform/picture/dib_reader.h"
#include "platform/picture/readers.h"

namespace pictora::picture {

std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const ByteView file(bytes);
  if (!file.Has(0, 14) || file.U8(0) != 'B' || file.U8(1) != 'M') return std::nullopt;
  const uint32_t pixels = file.U32LE(10);
  if (pixels < 14) return std::nullopt;
  return DecodeDib(ByteView(bytes.subspan(14)), size_t{pixels} - 14, false, limits);
}

}  // namespace pictora::picture
