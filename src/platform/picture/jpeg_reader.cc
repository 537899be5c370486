#include "platform/picture/jpeg_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/numeric.h"
#include "platform/bitmap_pixels.h"
#include "platform/picture/colour_profile.h"
#include "platform/picture/exif.h"
#include "platform/picture/jpeg_eighth.h"
#include "platform/picture/jpeg_shim.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

struct Segments {
  std::span<const uint8_t> exif;  // TIFF data of the first EXIF APP1 segment
  size_t scan_start = 0;          // first byte after the first SOS header
  // The ICC profile's APP2 segments: each "ICC_PROFILE\0", its number (from 1), the
  // count, then its part of the profile.
  std::vector<std::span<const uint8_t>> icc_parts;
};

constexpr char kIccMarker[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes

// The profile's parts joined in their numbered order; empty unless every part from 1 to
// the count is there exactly once and all agree on the count.
std::vector<uint8_t> JoinIccParts(const std::vector<std::span<const uint8_t>>& parts) {
  if (parts.empty() || parts.size() > 255) return {};
  const size_t count = parts[0][13];
  if (count != parts.size()) return {};
  std::vector<std::span<const uint8_t>> ordered(count);
  for (const std::span<const uint8_t>& part : parts) {
    const size_t number = part[12];
    if (part[13] != count || number == 0 || number > count || !ordered[number - 1].empty())
      return {};
    ordered[number - 1] = part.subspan(14);
  }
  std::vector<uint8_t> icc;
  for (const std::span<const uint8_t>& part : ordered)
    icc.insert(icc.end(), part.begin(), part.end());
  return icc;
}

// Walks the marker segments up to the first scan, bounds-checked.
std::optional<Segments> FindSegments(const ByteView& v) {
  Segments s;
  size_t pos = 2;
  for (;;) {
    if (!v.Has(pos, 1) || v.U8(pos) != 0xFF) return std::nullopt;
    while (v.Has(pos, 1) && v.U8(pos) == 0xFF) ++pos;  // fill bytes
    if (!v.Has(pos, 1)) return std::nullopt;
    const uint8_t marker = v.U8(pos++);
    if (marker < 0xC0 && marker != 0x01) return std::nullopt;            // not a marker
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9) return std::nullopt;                             // the end before any scan
    if (!v.Has(pos, 2)) return std::nullopt;
    const size_t length = v.U16BE(pos);
    if (length < 2 || !v.Has(pos, length)) return std::nullopt;
    if (marker == 0xE1 && s.exif.empty() && length >= 8 &&
        std::memcmp(v.data() + pos + 2, "Exif\0\0", 6) == 0) {
      s.exif = v.Sub(pos + 8, length - 8);
    }
    if (marker == 0xE2 && length >= 2 + 14 &&
        std::memcmp(v.data() + pos + 2, kIccMarker, 12) == 0) {
      s.icc_parts.push_back(v.Sub(pos + 2, length - 2));
    }
    if (marker == 0xDA) {
      s.scan_start = pos + length;
      return s;
    }
    pos += length;
  }
}

enum class ShimResult { kDecoded, kUnreadable, kOutOfMemory };

// Below about half a megapixel the fast 1/8 decode is no faster than libjpeg's, whose
// building of lookups costs about as much as it saves there (bench/platform_eighth_sizes).
constexpr uint64_t kFastEighthFromPixels = 500'000;

// Opens the shim on the bytes at 1/denominator scale; false unless it reads the header
// and the picture there has the size the caller expects.
bool OpenShim(JpegShim* shim, std::span<const uint8_t> bytes, uint32_t denominator,
              uint32_t max_scans, uint32_t want_width, uint32_t want_height) {
  const int scans = static_cast<int>(std::min<uint32_t>(max_scans, INT32_MAX));
  return JpegShimOpen(shim, bytes.data(), bytes.size(), denominator, scans) &&
         shim->width == want_width && shim->height == want_height;
}

// Closes the shim and says how its decode went (`ok`: every row read).
ShimResult CloseShim(JpegShim* shim, bool ok) {
  const bool out_of_memory = shim->out_of_memory;
  JpegShimClose(shim);
  if (ok) return ShimResult::kDecoded;
  return out_of_memory ? ShimResult::kOutOfMemory : ShimResult::kUnreadable;
}

// Runs the shim in a frame of its own; the JpegShim lives on the heap (it is large). A
// colour profile converts CMYK rows as they are read, and B,G,R rows once all are.
ShimResult RunShim(std::span<const uint8_t> bytes, std::span<const uint8_t> icc,
                   uint32_t denominator, uint32_t max_scans, uint32_t want_width,
                   uint32_t want_height, uint8_t* first_row, ptrdiff_t row_step) {
  auto shim = std::make_unique<JpegShim>();
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[static_cast<size_t>(want_width) * 4]);
  bool ok = OpenShim(shim.get(), bytes, denominator, max_scans, want_width, want_height);
  ColourTransformPtr transform;
  if (ok && !icc.empty()) {
    const ColourInput input = !shim->cmyk      ? ColourInput::kBgr
                              : shim->inverted ? ColourInput::kCmykInverted
                                               : ColourInput::kCmyk;
    transform = TransformToSrgb(icc, input);
    if (shim->cmyk) shim->cmyk_transform = transform.get();
  }
  // At 1/8 the fast decode runs first, on pictures large enough that building its lookups
  // costs less than it saves; where it gives up, libjpeg decodes and decides.
  const bool fast =
      ok && denominator == 8 && !shim->cmyk &&
      uint64_t{shim->cinfo.image_width} * shim->cinfo.image_height >= kFastEighthFromPixels &&
      DecodeJpegEighth(shim->cinfo, JpegShimUnread(shim.get()), shim->max_scans, first_row,
                       row_step);
  ok = ok && (fast || JpegShimRead(shim.get(), first_row, row_step, scratch.get()));
  const bool bgr_transform = transform && !shim->cmyk;
  const ShimResult result = CloseShim(shim.get(), ok);
  if (result == ShimResult::kDecoded && bgr_transform) {
    transform->ConvertRows(pixels::PixelView::Of(first_row, static_cast<int32_t>(want_width),
                                                 static_cast<int32_t>(want_height), row_step,
                                                 pixels::PixelFormat::kBgr24));
  }
  return result;
}

// The region form of RunShim, for a picture without a colour profile; nothing when the
// picture has four channels (their conversion works on whole rows).
std::optional<ShimResult> RunShimRegion(std::span<const uint8_t> bytes, uint32_t max_scans,
                                        uint32_t width, uint32_t height, int32_t x, int32_t y,
                                        const pixels::PixelView& out) {
  auto shim = std::make_unique<JpegShim>();
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[static_cast<size_t>(width) * 4]);
  bool ok = OpenShim(shim.get(), bytes, 1, max_scans, width, height);
  if (ok && shim->cmyk) {
    JpegShimClose(shim.get());
    return std::nullopt;
  }
  ok = ok && JpegShimReadRegion(shim.get(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                static_cast<uint32_t>(out.width), static_cast<uint32_t>(out.height),
                                out.top, out.stride, scratch.get());
  return CloseShim(shim.get(), ok);
}

}  // namespace

bool EndsWithEndMarker(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes[bytes.size() - 1] == 0xD9;
}

void AddMissingEndMarker(std::vector<uint8_t>& bytes) {
  if (EndsWithEndMarker(bytes)) return;
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
}

std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const ByteView v(bytes);
  if (DetectFormat(bytes) != Format::kJpeg) return std::nullopt;
  const std::optional<Segments> segments = FindSegments(v);
  if (!segments) return std::nullopt;
  auto shim = std::make_unique<JpegShim>();
  const bool ok = JpegShimOpen(shim.get(), bytes.data(), bytes.size(), 1, 1);
  const uint32_t w = shim->width, h = shim->height;
  JpegShimClose(shim.get());
  if (!ok || !SizeAllowed(w, h, limits)) return std::nullopt;
  JpegInfo info;
  info.orientation = ExifOrientation(segments->exif);
  info.icc = JoinIccParts(segments->icc_parts);
  const bool swap = SwapsSides(info.orientation);
  info.width = static_cast<int32_t>(swap ? h : w);
  info.height = static_cast<int32_t>(swap ? w : h);
  return info;
}

void ReducedJpegSize(const JpegInfo& info, uint32_t denominator, int32_t* width, int32_t* height) {
  *width = static_cast<int32_t>(DivideRoundUp(static_cast<uint32_t>(info.width), denominator));
  *height = static_cast<int32_t>(DivideRoundUp(static_cast<uint32_t>(info.height), denominator));
}

bool DecodeJpegInto(std::span<const uint8_t> bytes, const JpegInfo& info, uint32_t denominator,
                    const pixels::PixelView& out, uint32_t max_scans) {
  if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8) return false;
  if (!EndsWithEndMarker(bytes)) {
    std::vector<uint8_t> ended(bytes.begin(), bytes.end());
    AddMissingEndMarker(ended);
    return DecodeJpegInto(ended, info, denominator, out, max_scans);
  }
  int32_t w, h;
  ReducedJpegSize(info, denominator, &w, &h);
  if (out.width != w || out.height != h) return false;
  ShimResult result;
  if (info.orientation == 1) {
    result = RunShim(bytes, info.icc, denominator, max_scans, static_cast<uint32_t>(w),
                     static_cast<uint32_t>(h), out.top, out.stride);
  } else {
    // Decode as stored, then turn into place.
    const bool swap = SwapsSides(info.orientation);
    std::optional<Image> stored = NewImage(swap ? h : w, swap ? w : h, DecodeLimits{UINT64_MAX});
    if (!stored) return false;
    result = RunShim(bytes, info.icc, denominator, max_scans, static_cast<uint32_t>(stored->width),
                     static_cast<uint32_t>(stored->height), stored->pixels.data(), stored->stride);
    if (result == ShimResult::kDecoded) ApplyOrientation(stored->View(), info.orientation, out);
  }
  if (result == ShimResult::kOutOfMemory) throw std::bad_alloc();
  return result == ShimResult::kDecoded;
}

std::optional<bool> DecodeJpegRegion(std::span<const uint8_t> bytes, const JpegInfo& info,
                                     int32_t x, int32_t y, const pixels::PixelView& out,
                                     uint32_t max_scans) {
  if (info.orientation != 1 || !info.icc.empty() || !EndsWithEndMarker(bytes)) return std::nullopt;
  if (x < 0 || y < 0 || out.width <= 0 || out.height <= 0 || int64_t{x} + out.width > info.width ||
      int64_t{y} + out.height > info.height || out.format != pixels::PixelFormat::kBgr24) {
    return std::nullopt;
  }
  const std::optional<ShimResult> result =
      RunShimRegion(bytes, max_scans, static_cast<uint32_t>(info.width),
                    static_cast<uint32_t>(info.height), x, y, out);
  if (!result) return std::nullopt;
  if (*result == ShimResult::kOutOfMemory) throw std::bad_alloc();
  return *result == ShimResult::kDecoded;
}

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  const std::optional<JpegInfo> info = ReadJpegInfo(bytes, limits);
  if (!info) return std::nullopt;
  std::optional<Image> image = NewImage(info->width, info->height, limits);
  if (!image || image->SizeOnly()) return image;
  if (!DecodeJpegInto(bytes, *info, 1, image->View(), limits.max_scans)) return std::nullopt;
  return image;
}

}  // namespace pictora::picture

namespace pictora::picture {

std::unique_ptr<JpegRowDecoder> JpegRowDecoder::Open(std::span<const uint8_t> bytes,
                                                     const JpegInfo& info, int32_t x, int32_t y,
                                                     int32_t width, int32_t height,
                                                     uint32_t max_scans) {
  if (info.orientation != 1 || !EndsWithEndMarker(bytes) || x < 0 || y < 0 || width <= 0 ||
      height <= 0 || int64_t{x} + width > info.width || int64_t{y} + height > info.height) {
    return nullptr;
  }
  const bool region = x != 0 || y != 0 || width != info.width || height != info.height;
  if (region && !info.icc.empty()) return nullptr;
  std::unique_ptr<JpegRowDecoder> rows(new JpegRowDecoder());
  rows->shim_ = std::make_unique<JpegShim>();
  JpegShim* shim = rows->shim_.get();
  rows->scratch_.reset(new uint8_t[static_cast<size_t>(info.width) * 4]);
  rows->region_ = region;
  rows->width_ = width;
  rows->rows_left_ = height;
  if (!OpenShim(shim, bytes, 1, max_scans, static_cast<uint32_t>(info.width),
                static_cast<uint32_t>(info.height))) {
    rows->ok_ = false;
    return rows;
  }
  if (region && shim->cmyk) return nullptr;  // the destructor closes the shim
  if (!info.icc.empty()) {
    const ColourInput input = !shim->cmyk      ? ColourInput::kBgr
                              : shim->inverted ? ColourInput::kCmykInverted
                                               : ColourInput::kCmyk;
    rows->transform_ = TransformToSrgb(info.icc, input);
    if (shim->cmyk) shim->cmyk_transform = rows->transform_.get();
  }
  rows->ok_ = region ? JpegShimStartRegion(shim, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                           static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height), rows->scratch_.get())
                     : JpegShimStart(shim);
  return rows;
}

JpegRowDecoder::~JpegRowDecoder() {
  if (shim_) JpegShimClose(shim_.get());
}

bool JpegRowDecoder::Failed() {
  ok_ = false;
  if (shim_->out_of_memory) throw std::bad_alloc();
  return false;
}

bool JpegRowDecoder::Read(const pixels::PixelView& out) {
  if (!ok_) return false;
  if (out.width != width_ || out.height > rows_left_ || out.height < 0 ||
      out.format != pixels::PixelFormat::kBgr24) {
    ok_ = false;
    return false;
  }
  if (out.height == 0) return true;
  const auto count = static_cast<uint32_t>(out.height);
  JpegShim* shim = shim_.get();
  const bool read = region_
                        ? JpegShimReadRegionRows(shim, out.top, out.stride, count, scratch_.get())
                        : JpegShimReadRows(shim, out.top, out.stride, count, scratch_.get());
  if (!read) return Failed();
  rows_left_ -= out.height;
  // A profile converts B,G,R rows as they come: the conversion is pixel by pixel.
  if (transform_ && !shim->cmyk) transform_->ConvertRows(out);
  return true;
}

bool JpegRowDecoder::Finish() {
  if (!ok_ || rows_left_ != 0) return false;
  const bool whole =
      region_ ? JpegShimFinishRegion(shim_.get(), scratch_.get()) : JpegShimFinish(shim_.get());
  if (!whole) return Failed();
  ok_ = false;  // nothing more to read
  return true;
}

}  // namespace pictora::picture
