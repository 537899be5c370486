// Fuzz target: WMF and EMF pictures, played at their header's size (under the fuzz pixel
// cap) and again at a small size of their own, as a thumbnail plays them.
#include "fuzz_common.h"
#include "platform/picture/metafile.h"
#include "platform/picture/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictora::picture;
  const std::span<const uint8_t> bytes(data, size);
  pictora::fuzz::Touch(DecodeMetafile(bytes, pictora::fuzz::kFuzzLimits));
  const std::optional<MetafileInfo> info = ReadMetafileInfo(bytes);
  if (!info) return 0;
  std::optional<Image> small = NewImage(37, 23, pictora::fuzz::kFuzzLimits);
  if (PlayMetafileInto(bytes, *info, small->View())) pictora::fuzz::Touch(small);
  return 0;
}
