// Fuzz target: the GIF reader.
#include "fuzz_common.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictora::fuzz::Touch(pictora::picture::DecodeGif({data, size}, pictora::fuzz::kFuzzLimits));
  return 0;
}
