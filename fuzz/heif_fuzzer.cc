// Fuzz target: the HEIC and AVIF reader (libheif, the colour description, alpha).
#include "fuzz_common.h"
#include "platform/picture/readers.h"

// Debian's libheif 1.15 leaves the AV1 decoder's input buffer behind when dav1d refuses
// it (40 bytes on a malformed AVIF); that is in the libraries, not in the reader, whose own
// allocations LeakSanitizer still checks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pictora::fuzz::Touch(pictora::picture::DecodeHeif({data, size}, pictora::fuzz::kFuzzLimits));
  return 0;
}
