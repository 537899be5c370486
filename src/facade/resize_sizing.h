// The four sizing rules of the thumbnail outputs, as pure functions of the source size
// and the caller's arguments. Every failure is a pictora::Failure: 11 for a division by
// zero, 6 for a value that is not finite or does not fit a 32-bit integer.
#pragma once

#include <cstdint>

namespace pictora::facade {

struct CanvasSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const CanvasSize&) const = default;
};

// W / H in double precision, then rounded to single precision; every rule uses this
// rounded value (an 800x600 picture has the ratio 1.3333333730697632).
float AspectRatio(int32_t width, int32_t height);

// OutputSpic: w and h are single-precision values taken exactly; rule 3 takes fractional
// scale factors. Any type other than 0 to 3 gives 0 x 0.
CanvasSize SpicCanvasSize(int32_t width, int32_t height, float w, float h, int32_t type);

// OutputBinary: w and h are integers; rule 3 takes whole factors as 32-bit products.
CanvasSize BinaryCanvasSize(int32_t width, int32_t height, int32_t w, int32_t h, int32_t type);

}  // namespace pictora::facade

namespace pictora::facade {

// The bounding box of a W x H picture turned by `angle` degrees, with pi taken as
// 3.1415926: R(|W cos t| + |H sin t|) x R(|W sin t| + |H cos t|).
CanvasSize RotatedBounds(int32_t width, int32_t height, int32_t angle);

}  // namespace pictora::facade
