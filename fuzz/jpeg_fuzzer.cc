// Fuzz target: the JPEG reader, header-only, at full size, at a reduced scale, and from the
// top with only a few rows held.
#include "fuzz_common.h"
#include "platform/picture.h"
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
  if (!SizeAllowed(info->width, info->height, pictora::fuzz::kFuzzLimits)) return 0;
  DecodeJpegFromTop(
      bytes, [](const pictora::pixels::ConstPixelView& held, int32_t first, int32_t ready) {
        if (held.height != ready - first) std::abort();
        for (int32_t y = 0; y < held.height; ++y)
          pictora::fuzz::TouchBytes({held.Row(y), 3 * static_cast<size_t>(held.width)});
        return std::max(first, ready - 3);
      });
  return 0;
}
