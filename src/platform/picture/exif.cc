/*
 * Walks the first TIFF directory in the data's own byte order, checking bounds before reading, and
 * falls back to 1; the chunk variant strips an optional signature, then takes the same path.
 */
#include "platform/picture/exif.h"

#include <cstring>

#include "platform/picture/image.h"

namespace pictora::picture {

int ExifOrientation(std::span<const uint8_t> tiff) {
  const ByteView v(tiff);
  if (!v.Has(0, 8)) return 1;
  bool little;
  if (v.U8(0) == 'I' && v.U8(1) == 'I') {
    little = true;
  } else if (v.U8(0) == 'M' && v.U8(1) == 'M') {
    little = false;
  } else {
    return 1;
  }
  auto u16 = [&](size_t o) { return little ? v.U16LE(o) : v.U16BE(o); };
  auto u32 = [&](size_t o) { return little ? v.U32LE(o) : v.U32BE(o); };
  if (u16(2) != 42) return 1;
  const size_t ifd = u32(4);
  if (!v.Has(ifd, 2)) return 1;
  const size_t count = u16(ifd);
  for (size_t i = 0; i < count; ++i) {
    // Entries follow the 2-byte count: with ifd = 8, entry 1 starts at 8 + 2 + 12 = 22.
    const size_t entry = ifd + 2 + i * 12;
    // An overstated count ends here, but a tag found in an earlier entry still counts.
    if (!v.Has(entry, 12)) return 1;
    if (u16(entry) != 0x0112) continue;
    const uint16_t type = u16(entry + 2);
    if (u32(entry + 4) != 1) return 1;
    // A SHORT sits in the first two bytes of the value field; some writers use a LONG.
    const uint32_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
    // Any other type left value at 0, so it gives 1 too.
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

int ExifChunkOrientation(std::span<const uint8_t> chunk) {
  constexpr size_t kSignature = 6;
  if (chunk.size() >= kSignature && std::memcmp(chunk.data(), "Exif\0\0", kSignature) == 0)
    chunk = chunk.subspan(kSignature);
  return ExifOrientation(chunk);
}

}  // namespace pictora::picture
