// Fuzz target: the HEIC and AVIF reader (libheif, the colour description, alpha).
#include "fuzz_common.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictora::fuzz::Touch(pictora::picture::DecodeHeif({data, size}, pictora::fuzz::kFuzzLimits));
  return 0;
}
