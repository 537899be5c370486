// Fuzz target: the BMP reader, and the rows of a plain 24-bit BMP read where they lie,
// which must lie inside the input and be the pixels the reader decodes.
#include <cstring>

#include "base/numeric.h"
#include "fuzz_common.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<pictora::picture::Image> image =
      pictora::picture::DecodeBmp({data, size}, pictora::fuzz::kFuzzLimits);
  pictora::fuzz::Touch(image);
  const std::optional<pictora::pixels::ConstPixelView> rows =
      pictora::picture::PlainBmp24Rows({data, size}, pictora::fuzz::kFuzzLimits);
  if (!rows) return 0;
  if (!image || image->width != rows->width || image->height != rows->height) std::abort();
  const size_t padded = pictora::PaddedRowBytes(static_cast<uint32_t>(rows->width), 24);
  for (int32_t y = 0; y < rows->height; ++y) {
    pictora::fuzz::TouchBytes({rows->Row(y), padded});
    if (std::memcmp(rows->Row(y), image->Row(y), 3 * static_cast<size_t>(rows->width)) != 0)
      std::abort();
  }
  return 0;
}
