// Fuzz target: the BMP reader.
#include "fuzz_common.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictora::fuzz::Touch(pictora::picture::DecodeBmp({data, size}, pictora::fuzz::kFuzzLimits));
  return 0;
}
