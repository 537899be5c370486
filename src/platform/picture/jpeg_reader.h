// JPEG through libjpeg-turbo: baseline and progressive, grey, colour, CMYK and YCCK
// (Adobe's inverted form included), with the EXIF orientation applied and an embedded
// colour profile converted to sRGB. The size comes
// from the header alone; the pixels can be decoded at full size or at 1/2, 1/4, 1/8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

}  // namespace pictora::picture
