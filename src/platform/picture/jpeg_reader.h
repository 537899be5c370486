// JPEG through libjpeg-turbo: baseline and progressive, grey, colour, CMYK and YCCK
// (Adobe's inverted form included), with the EXIF orientation applied and an embedded
// colour profile converted to sRGB. The size comes
// from the header alone; the pixels can be decoded at full size or at 1/2, 1/4, 1/8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/bitmap_pixels.h"
#include "platform/picture/image.h"
#include "platform/picture/orientation.h"

namespace pictora::picture {

struct JpegInfo {
  int32_t width = 0;  // as shown, after the orientation
  int32_t height = 0;
  int orientation = 1;
  std::vector<uint8_t> icc;  // the embedded colour profile, its segments joined; or empty
};

// The header's size and orientation, or nullopt when the header is unreadable or the
// picture is over the limits. Whether the scan data is whole shows only when decoding.
std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t> bytes,
                                     const DecodeLimits& limits = {});

// libjpeg's output size at 1/denominator, as shown: ceil(side / denominator) each way.
void ReducedJpegSize(const JpegInfo& info, uint32_t denominator, int32_t* width, int32_t* height);

// True when the bytes end in the end-of-image marker; AddMissingEndMarker appends it when
// they do not. Data that is whole but lacks only that marker reads as viewers read it; data
// cut short then runs into the marker inside a scan and is refused.
bool EndsWithEndMarker(std::span<const uint8_t> bytes);
void AddMissingEndMarker(std::vector<uint8_t>& bytes);

// Decodes at 1/denominator (1, 2, 4 or 8) into `out`, which has the reduced size as
// shown, taking in at most `max_scans` scans. False when the data is corrupt, cut short or
// has more scans (what was written stays); throws std::bad_alloc when memory runs out.
bool DecodeJpegInto(std::span<const uint8_t> bytes, const JpegInfo& info, uint32_t denominator,
                    const pixels::PixelView& out, uint32_t max_scans = CurrentLimits().max_scans);

// The pixels from (x, y) that fill `out` (24 bits, inside the picture), decoded alone at
// full size: exactly what DecodeJpegInto gives them, with its results (the data before
// and after them is read through and checked as well). Nothing, with nothing written, for
// a picture this cannot do: turned by its EXIF orientation, with a colour profile, with
// four channels, or bytes without their end marker.
std::optional<bool> DecodeJpegRegion(std::span<const uint8_t> bytes, const JpegInfo& info,
                                     int32_t x, int32_t y, const pixels::PixelView& out,
                                     uint32_t max_scans = CurrentLimits().max_scans);

struct JpegShim;
class ColourTransform;

// The rows of the picture, or of a rectangle of it, decoded from the top a few at a time
// for a caller that reads each once and keeps none: what DecodeJpegInto (the whole
// picture) or DecodeJpegRegion (a part) gives them, with their checks, without the
// picture's size in memory.
class JpegRowDecoder {
 public:
  // Nothing for a picture turned by its EXIF orientation, bytes without their end marker,
  // a rectangle not inside the picture, or a part of a picture DecodeJpegRegion cannot
  // decode alone. The bytes must outlive the decoder.
  static std::unique_ptr<JpegRowDecoder> Open(std::span<const uint8_t> bytes, const JpegInfo& info,
                                              int32_t x, int32_t y, int32_t width, int32_t height,
                                              uint32_t max_scans = CurrentLimits().max_scans);
  ~JpegRowDecoder();
  JpegRowDecoder(const JpegRowDecoder&) = delete;
  JpegRowDecoder& operator=(const JpegRowDecoder&) = delete;

  // The next out.height rows into `out` (24 bits, the rectangle's width). False when the
  // data proves corrupt or cut short, or more rows are asked than are left; it then stays
  // false. Throws std::bad_alloc when memory runs out.
  bool Read(const pixels::PixelView& out);
  // After the last row: reads the data through to its end, checking it as the whole
  // decode does. True when every row was read and the data is whole.
  bool Finish();

 private:
  JpegRowDecoder() = default;
  bool Failed();

  std::unique_ptr<JpegShim> shim_;
  std::unique_ptr<uint8_t[]> scratch_;
  std::shared_ptr<const ColourTransform> transform_;
  bool region_ = false;
  bool ok_ = true;
  int32_t width_ = 0;
  int32_t rows_left_ = 0;
};

}  // namespace pictora::picture
