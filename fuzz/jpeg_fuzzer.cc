// Fuzz target: the JPEG reader, header-only, at full size and at a reduced scale.
#include "fuzz_common.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/readers.h"

using namespace pictora::picture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  pictora::fuzz::Touch(DecodeJpeg(bytes, pictora::fuzz::kFuzzLimits));
  const std::optional<JpegInfo> info = ReadJpegInfo(bytes, pictora::fuzz::kFuzzLimits);
  if (!info) return 0;
  const uint32_t denominator = 2u << (size % 3);  // 2, 4 or 8
  int32_t w, h;
  ReducedJpegSize(*info, denominator, &w, &h);
  std::optional<Image> reduced = NewImage(w, h, pictora::fuzz::kFuzzLimits);
  if (reduced && DecodeJpegInto(bytes, *info, denominator, reduced->View()))
    pictora::fuzz::Touch(reduced);
  return 0;
}
