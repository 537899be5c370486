// Fuzz target: the PNG reader's entry that keeps alpha (the PNG watermark's).
#include "fuzz_common.h"
#include "platform/picture.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<pictora::picture::AlphaPicture> png =
      pictora::picture::DecodePngAlpha({data, size}, pictora::fuzz::kFuzzLimits);
  if (!png) return 0;
  if (png->bgra.size() != static_cast<size_t>(png->width) * png->height * 4) std::abort();
  pictora::fuzz::TouchBytes(png->bgra);
  return 0;
}
