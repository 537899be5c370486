// Fuzz target: the image pipeline's reads of outside bytes: the header alone, the pixels
// with their alpha kept (every format, by its signature) and the EXIF block a save keeps.
#include "base/limits.h"
#include "fuzz_common.h"
#include "pipeline/exif_block.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = pictora::SetLimits({uint64_t{1} << 20, uint64_t{1} << 26, 100});
  (void)limited;
  const std::span<const uint8_t> bytes(data, size);
  const std::vector<uint8_t> exif = pictora::pipeline::ExifWithOrientationReset(bytes);
  pictora::fuzz::TouchBytes(exif);
  if (!pictora::picture::ReadPictureHeader(bytes)) return 0;
  const std::optional<pictora::picture::PipelinePixels> pixels =
      pictora::picture::DecodeForPipeline(bytes, size % 2 == 0 ? 1 : 8);
  if (!pixels) return 0;
  if (pixels->data.size() !=
      static_cast<size_t>(pixels->width) * pixels->height * pixels->channels) {
    std::abort();
  }
  pictora::fuzz::TouchBytes(pixels->data);
  return 0;
}
