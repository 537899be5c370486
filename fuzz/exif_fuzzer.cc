// Fuzz target: the EXIF orientation parser.
#include <cstdlib>

#include "platform/picture/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int orientation = pictora::picture::ExifOrientation({data, size});
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
