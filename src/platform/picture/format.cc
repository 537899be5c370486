#include <cstring>

#include "platform/picture/jpeg_reader.h"
#include "platform/picture/metafile.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

bool StartsWith(std::span<const uint8_t> bytes, const char* signature, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

// An ISO base media file whose file-type box names a HEIF brand (HEVC or AV1 images, or
// the brand of HEIF images of any coding) as its major or a compatible brand.
bool IsHeif(std::span<const uint8_t> bytes) {
  if (bytes.size() < 16 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
  const size_t box = ByteView(bytes).U32BE(0);
  if (box < 16 || box > bytes.size()) return false;
  static const char* const kBrands[] = {"heic", "heix", "heim", "heis", "mif1", "avif"};
  for (size_t at = 8; at + 4 <= box;
       at += at == 8 ? 8 : 4) {  // major brand, version, compatible brands
    for (const char* brand : kBrands) {
      if (std::memcmp(bytes.data() + at, brand, 4) == 0) return true;
    }
  }
  return false;
}

// An EMF's header record with its signature; a WMF's placeable key, or its own header
// (memory or disk type, a 9-word header, version 1 or 3).
bool IsMetafile(std::span<const uint8_t> bytes, bool enhanced) {
  const ByteView b(bytes);
  if (enhanced) return b.Has(0, 44) && b.U32LE(0) == 1 && b.U32LE(40) == 0x464D4520;
  if (b.Has(0, 4) && b.U32LE(0) == 0x9AC6CDD7) return true;
  return b.Has(0, 6) && (b.U16LE(0) == 1 || b.U16LE(0) == 2) && b.U16LE(2) == 9 &&
         (b.U16LE(4) == 0x100 || b.U16LE(4) == 0x300);
}

}  // namespace

// HEIF files name their coding by brand: AV1 images are AVIF, the rest HEIC.
bool IsAvif(std::span<const uint8_t> bytes) {
  if (!IsHeif(bytes)) return false;
  const ByteView v(bytes);
  const size_t box = std::min<size_t>(v.U32BE(0), bytes.size());
  if (std::memcmp(bytes.data() + 8, "avif", 4) == 0 ||
      std::memcmp(bytes.data() + 8, "avis", 4) == 0)
    return true;
  if (std::memcmp(bytes.data() + 8, "mif1", 4) != 0 &&
      std::memcmp(bytes.data() + 8, "msf1", 4) != 0)
    return false;
  for (size_t at = 16; at + 4 <= box; at += 4) {
    if (std::memcmp(bytes.data() + at, "avif", 4) == 0) return true;
  }
  return false;
}

Format DetectFormat(std::span<const uint8_t> bytes) {
  if (StartsWith(bytes, "BM", 2)) return Format::kBmp;
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return Format::kJpeg;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return Format::kGif;
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return Format::kPng;
  if (bytes.size() >= 12 && StartsWith(bytes, "RIFF", 4) &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return Format::kWebp;
  }
  if (IsHeif(bytes)) return Format::kHeif;
  if (IsMetafile(bytes, true)) return Format::kEmf;
  if (IsMetafile(bytes, false)) return Format::kWmf;
  // ICO (type 1) and CUR (type 2): reserved word 0, type, a non-zero entry count.
  if (bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) &&
      bytes[3] == 0 && (bytes[4] != 0 || bytes[5] != 0)) {
    return Format::kIco;
  }
  return Format::kNone;
}

std::optional<Image> DecodeAny(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  switch (DetectFormat(bytes)) {
    case Format::kBmp:
      return DecodeBmp(bytes, limits);
    case Format::kIco:
      return DecodeIco(bytes, limits);
    case Format::kJpeg:
      return DecodeJpeg(bytes, limits);
    case Format::kGif:
      return DecodeGif(bytes, limits);
    case Format::kPng:
      return DecodePng(bytes, limits);
    case Format::kWebp:
      return DecodeWebp(bytes, limits);
    case Format::kHeif:
      return DecodeHeif(bytes, limits);
    case Format::kWmf:
    case Format::kEmf:
      return DecodeMetafile(bytes, limits);
    case Format::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace pictora::picture
