// ICO and CUR files: a directory of entries, each a PNG file or a headerless bitmap with an
// AND mask. The largest entry is read (by pixel count, then by colour depth).
#include <algorithm>

#include "platform/picture.h"
#include "platform/picture/dib_reader.h"
#include "platform/picture/readers.h"

namespace pictora::picture {

namespace {

// The bytes of the largest entry, or nothing when the directory does not fit or the entry
// starts past the end.
std::optional<std::span<const uint8_t>> LargestEntry(std::span<const uint8_t> bytes) {
  const ByteView file(bytes);
  if (DetectFormat(bytes) != Format::kIco) return std::nullopt;
  const bool cursor = file.U16LE(2) == 2;
  const size_t count = file.U16LE(4);
  if (!file.Has(6, count * 16)) return std::nullopt;

  size_t best = count;
  uint64_t best_area = 0;
  uint32_t best_bits = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 6 + i * 16;
    const uint64_t w = file.U8(at) == 0 ? 256 : file.U8(at);
    const uint64_t h = file.U8(at + 1) == 0 ? 256 : file.U8(at + 1);
    // In a cursor the colour-depth field holds the hot spot instead.
    const uint32_t bits = cursor ? 0 : file.U16LE(at + 6);
    if (best == count || w * h > best_area || (w * h == best_area && bits > best_bits)) {
      best = i, best_area = w * h, best_bits = bits;
    }
  }
  const size_t at = 6 + best * 16;
  const uint32_t size = file.U32LE(at + 8), offset = file.U32LE(at + 12);
  if (offset >= bytes.size()) return std::nullopt;
  // The directory's byte count is a hint (some writers put a rounded or stale one): an
  // entry declared to run past the file's end ends there, and the image's own header
  // decides whether it fits. The readers refuse an image that does not.
  return bytes.subspan(offset, std::min<size_t>(size, bytes.size() - offset));
}

}  // namespace

std::optional<Image> DecodeIco(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<std::span<const uint8_t>> entry = LargestEntry(bytes);
  if (!entry) return std::nullopt;
  if (DetectFormat(*entry) == Format::kPng) return DecodePng(*entry, limits);
  return DecodeDib(ByteView(*entry), std::nullopt, true, limits);
}

std::optional<AlphaPicture> DecodeIcoAlpha(std::span<const uint8_t> bytes,
                                           const DecodeLimits& limits) {
  const std::optional<std::span<const uint8_t>> entry = LargestEntry(bytes);
  if (!entry) return std::nullopt;
  if (DetectFormat(*entry) == Format::kPng) return DecodePngAlpha(*entry, limits);
  std::vector<uint8_t> alpha;
  const std::optional<Image> image =
      DecodeDib(ByteView(*entry), std::nullopt, true, limits, &alpha);
  if (!image) return std::nullopt;
  return WithAlpha(*image, alpha);
}

}  // namespace pictora::picture
