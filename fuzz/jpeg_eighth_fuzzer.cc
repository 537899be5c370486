// Fuzz target: the fast 1/8 JPEG decode against libjpeg's own 1/8 decode of the same
// bytes. Wherever the fast decode accepts an input, libjpeg must accept it too and give the
// same pixels; the target aborts otherwise.
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_common.h"
#include "platform/picture/jpeg_eighth.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/jpeg_shim.h"

using namespace pictora::picture;

namespace {

constexpr int kMaxScans = 4;

// The picture at 1/8 through the fast decode (`fast`) or libjpeg; empty when refused.
std::vector<uint8_t> DecodeEighth(const uint8_t* data, size_t size, bool fast) {
  auto shim = std::make_unique<JpegShim>();
  std::vector<uint8_t> pixels;
  if (JpegShimOpen(shim.get(), data, size, 8, kMaxScans) && !shim->cmyk) {
    pixels.assign(size_t{shim->width} * shim->height * 3, 0);
    std::vector<uint8_t> scratch(size_t{shim->width} * 4);
    const ptrdiff_t step = ptrdiff_t{shim->width} * 3;
    const bool ok = fast ? DecodeJpegEighth(shim->cinfo, JpegShimUnread(shim.get()), kMaxScans,
                                            pixels.data(), step)
                         : JpegShimRead(shim.get(), pixels.data(), step, scratch.data());
    if (!ok) pixels.clear();
  }
  JpegShimClose(shim.get());
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ReadJpegInfo(std::span<const uint8_t>(data, size), pictora::fuzz::kFuzzLimits)) return 0;
  const std::vector<uint8_t> fast = DecodeEighth(data, size, true);
  if (fast.empty()) return 0;
  pictora::fuzz::TouchBytes(fast);
  if (DecodeEighth(data, size, false) != fast) std::abort();
  return 0;
}
