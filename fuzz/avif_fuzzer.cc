// Fuzz target: the AVIF reader (libavif with dav1d, the clean aperture, turns and mirrors,
// the colour description, alpha over white and kept).
#include "fuzz_common.h"
#include "platform/picture.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictora::fuzz::Touch(pictora::picture::DecodeAvif({data, size}, pictora::fuzz::kFuzzLimits));
  const std::optional<pictora::picture::AlphaPicture> alpha =
      pictora::picture::DecodeAvifAlpha({data, size}, pictora::fuzz::kFuzzLimits);
  if (alpha) pictora::fuzz::TouchBytes(alpha->bgra);
  return 0;
}
