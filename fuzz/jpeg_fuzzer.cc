// Fuzz target: the JPEG reader, header-only, at full size and at a reduced scale, and its
// row decoder, of the whole picture and of a part, read a few rows at a time.
#include <algorithm>
#include <memory>

#include "fuzz_common.h"
#include "platform/bitmap_pixels.h"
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
  const int32_t band = 1 + static_cast<int32_t>(size % 19);
  for (const bool part : {false, true}) {
    const int32_t x = part ? info->width / 3 : 0, y = part ? info->height / 4 : 0;
    const int32_t width = info->width - x, height = info->height - y;
    const std::unique_ptr<JpegRowDecoder> rows =
        JpegRowDecoder::Open(bytes, *info, x, y, width, height);
    std::optional<Image> strip = NewImage(width, band, pictora::fuzz::kFuzzLimits);
    if (!rows || !strip) continue;
    bool ok = true;
    for (int32_t done = 0; ok && done < height; done += band)
      ok = rows->Read(strip->View().Sub(0, 0, width, std::min(band, height - done)));
    if (ok && rows->Finish()) pictora::fuzz::Touch(strip);
  }
  return 0;
}
