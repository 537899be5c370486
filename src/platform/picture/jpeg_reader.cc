#include "platform/picture/jpeg_reader.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture/exif.h"
#include "platform/picture/jpeg_shim.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

struct Segments {
  std::span<const uint8_t> exif;  // TIFF data of the first EXIF APP1 segment
  size_t scan_start = 0;          // first byte after the first SOS header
};

// Walks the marker segments up to the first scan, bounds-checked.
std::optional<Segments> FindSegments(const ByteView& v) {
  Segments s;
  size_t pos = 2;
  for (;;) {
    if (!v.Has(pos, 1) || v.U8(pos) != 0xFF) return std::nullopt;
    while (v.Has(pos, 1) && v.U8(pos) == 0xFF) ++pos;  // fill bytes
    if (!v.Has(pos, 1)) return std::nullopt;
    const uint8_t marker = v.U8(pos++);
    if (marker < 0xC0 && marker != 0x01) return std::nullopt;  // not a marker
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9) return std::nullopt;  // the end before any scan
    if (!v.Has(pos, 2)) return std::nullopt;
    const size_t length = v.U16BE(pos);
    if (length < 2 || !v.Has(pos, length)) return std::nullopt;
    if (marker == 0xE1 && s.exif.empty() && length >= 8 &&
        std::memcmp(v.data() + pos + 2, "Exif\0\0", 6) == 0) {
      s.exif = v.Sub(pos + 8, length - 8);
    }
    if (marker == 0xDA) {
      s.scan_start = pos + length;
      return s;
    }
    pos += length;
  }
}

// True when an end-of-image marker follows the first scan. Scan data never holds the
// bytes FF D9 otherwise, so a file without them after its first scan was cut short.
bool HasEndAfter(const ByteView& v, size_t start) {
  for (size_t i = v.size(); i >= start + 2; --i) {
    if (v.U8(i - 2) == 0xFF && v.U8(i - 1) == 0xD9) return true;
  }
  return false;
}

// Runs the shim in a frame of its own; the JpegShim lives on the heap (it is large).
bool RunShim(std::span<const uint8_t> bytes, uint32_t denominator, uint32_t want_width,
             uint32_t want_height, uint8_t* first_row, ptrdiff_t row_step) {
  std::unique_ptr<JpegShim> shim;
  std::unique_ptr<uint8_t[]> scratch;
  try {
    shim = std::make_unique<JpegShim>();
    scratch.reset(new uint8_t[static_cast<size_t>(want_width) * 4]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  bool ok = JpegShimOpen(shim.get(), bytes.data(), bytes.size(), denominator) &&
            shim->width == want_width && shim->height == want_height &&
            JpegShimRead(shim.get(), first_row, row_step, scratch.get());
  JpegShimClose(shim.get());
  return ok;
}

uint32_t CeilDiv(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

}  // namespace

std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const ByteView v(bytes);
  if (DetectFormat(bytes) != Format::kJpeg) return std::nullopt;
  const std::optional<Segments> segments = FindSegments(v);
  if (!segments || !HasEndAfter(v, segments->scan_start)) return std::nullopt;
  auto shim = std::make_unique<JpegShim>();
  const bool ok = JpegShimOpen(shim.get(), bytes.data(), bytes.size(), 1);
  const uint32_t w = shim->width, h = shim->height;
  JpegShimClose(shim.get());
  if (!ok || !SizeAllowed(w, h, limits)) return std::nullopt;
  JpegInfo info;
  info.orientation = ExifOrientation(segments->exif);
  const bool swap = SwapsSides(info.orientation);
  info.width = static_cast<int32_t>(swap ? h : w);
  info.height = static_cast<int32_t>(swap ? w : h);
  return info;
}

void ReducedJpegSize(const JpegInfo& info, uint32_t denominator, int32_t* width, int32_t* height) {
  *width = static_cast<int32_t>(CeilDiv(static_cast<uint32_t>(info.width), denominator));
  *height = static_cast<int32_t>(CeilDiv(static_cast<uint32_t>(info.height), denominator));
}

bool DecodeJpegInto(std::span<const uint8_t> bytes, const JpegInfo& info, uint32_t denominator,
                    const pixels::PixelView& out) {
  if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8) return false;
  int32_t w, h;
  ReducedJpegSize(info, denominator, &w, &h);
  if (out.width != w || out.height != h) return false;
  if (info.orientation == 1) {
    return RunShim(bytes, denominator, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                   out.top, out.stride);
  }
  // Decode as stored, then turn into place.
  const bool swap = SwapsSides(info.orientation);
  std::optional<Image> stored = NewImage(swap ? h : w, swap ? w : h, DecodeLimits{UINT64_MAX});
  if (!stored) return false;
  if (!RunShim(bytes, denominator, static_cast<uint32_t>(stored->width),
               static_cast<uint32_t>(stored->height), stored->pixels.data(), stored->stride)) {
    return false;
  }
  ApplyOrientation(stored->View(), info.orientation, out);
  return true;
}

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<JpegInfo> info = ReadJpegInfo(bytes, limits);
  if (!info) return std::nullopt;
  std::optional<Image> image = NewImage(info->width, info->height, limits);
  if (!image || !DecodeJpegInto(bytes, *info, 1, image->View())) return std::nullopt;
  return image;
}

}  // namespace pictora::picture
