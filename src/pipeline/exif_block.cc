/*
 * Pulls the EXIF block out of a picture file held in memory and returns an edited copy. The file's
 * signature, not its name, picks one of three walkers, which step through segments or chunks and
 * return a view into the file's own bytes. That view is copied only once its size is accepted, and
 * ResetOrientation then edits the copy, so the input stays untouched. A structure that does not
 * add up ends the walk with an empty result, not an error.
 */
#include "pipeline/exif_block.h"

#include <cstring>

namespace pictora::pipeline {
namespace {

constexpr size_t kMaxExif = 65527;  // 65,535 less the segment length and "Exif\0\0"

uint32_t Big32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t Little32(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

std::span<const uint8_t> JpegExif(std::span<const uint8_t> f) {
  for (size_t at = 2; at + 4 <= f.size();) {
    if (f[at] != 0xFF) return {};
    const uint8_t marker = f[at + 1];
    if (marker == 0xDA || marker == 0xD9) return {};  // the scan starts: no more segments
    const size_t length = (size_t{f[at + 2]} << 8) | f[at + 3];
    // The length counts its own two bytes, so less than 2 is malformed, and the segment must end
    // within the file.
    if (length < 2 || at + 2 + length > f.size()) return {};
    // At least 8 means the six identifier bytes lie inside the segment. A length of 108 leaves 100
    // bytes of EXIF, starting 10 bytes after the marker.
    if (marker == 0xE1 && length >= 8 && std::memcmp(f.data() + at + 4, "Exif\0\0", 6) == 0)
      return f.subspan(at + 10, length - 8);
    at += 2 + length;
  }
  return {};
}

std::span<const uint8_t> PngExif(std::span<const uint8_t> f) {
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t length = Big32(f.data() + at);
    // Twelve bytes go to length, type and checksum. The loop condition keeps this subtraction from
    // wrapping.
    if (length > f.size() - at - 12) return {};
    if (std::memcmp(f.data() + at + 4, "eXIf", 4) == 0) return f.subspan(at + 8, length);
    // The search ends where the picture data begins.
    if (std::memcmp(f.data() + at + 4, "IDAT", 4) == 0) return {};
    at += size_t{length} + 12;
  }
  return {};
}

std::span<const uint8_t> WebpExif(std::span<const uint8_t> f) {
  for (size_t at = 12; at + 8 <= f.size();) {
    const uint32_t length = Little32(f.data() + at + 4);
    if (length > f.size() - at - 8) return {};
    if (std::memcmp(f.data() + at, "EXIF", 4) == 0) return f.subspan(at + 8, length);
    // RIFF pads chunks to an even size: a length of 5 advances 8 + 5 + 1 = 14 bytes.
    at += 8 + size_t{length} + (length & 1);
  }
  return {};
}

// Sets the orientation tag of the first directory to 1, in the block's own byte order.
void ResetOrientation(std::vector<uint8_t>& t) {
  if (t.size() < 8) return;
  const bool little = t[0] == 'I' && t[1] == 'I';
  if (!little && !(t[0] == 'M' && t[1] == 'M')) return;
  auto u16 = [&](size_t o) {
    return static_cast<uint16_t>(little ? t[o] | (t[o + 1] << 8) : (t[o] << 8) | t[o + 1]);
  };
  const size_t ifd = little ? Little32(t.data() + 4) : Big32(t.data() + 4);
  // The first test keeps the subtraction in the second from wrapping; two bytes are needed for the
  // entry count.
  if (ifd > t.size() || t.size() - ifd < 2) return;
  const size_t count = u16(ifd);
  for (size_t i = 0; i < count; ++i) {
    // Entries of 12 bytes follow the count: with the directory at 8, entry 1 starts at 22.
    const size_t entry = ifd + 2 + i * 12;
    if (entry + 12 > t.size()) return;
    if (u16(entry) != 0x0112) continue;
    const uint16_t type = u16(entry + 2);
    uint8_t* value = t.data() + entry + 8;
    // Type 3 is a 16-bit value, stored in the first two of the four value bytes; type 4 fills all
    // four. Other types are left alone.
    if (type == 3) {
      value[0] = little ? 1 : 0, value[1] = little ? 0 : 1;
    } else if (type == 4) {
      std::memset(value, 0, 4);
      value[little ? 0 : 3] = 1;
    }
    return;
  }
}

}  // namespace

std::vector<uint8_t> ExifWithOrientationReset(std::span<const uint8_t> file) {
  std::span<const uint8_t> block;
  if (file.size() >= 4 && file[0] == 0xFF && file[1] == 0xD8) {
    block = JpegExif(file);
  } else if (file.size() >= 8 && std::memcmp(file.data(), "\x89PNG\r\n\x1A\n", 8) == 0) {
    block = PngExif(file);
  } else if (file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
             std::memcmp(file.data() + 8, "WEBP", 4) == 0) {
    block = WebpExif(file);
  }
  if (block.empty() || block.size() > kMaxExif) return {};
  std::vector<uint8_t> exif(block.begin(), block.end());
  ResetOrientation(exif);
  return exif;
}

}  // namespace pictora::pipeline
