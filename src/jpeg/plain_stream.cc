#include "jpeg/plain_stream.h"

#include <cstring>

#include "base/failure.h"
#include "jpeg/cjpeg.h"
#include "jpeg/encoder_state.h"
#include "jpeg/stream.h"
#include "platform/gdi.h"

namespace pictora::jpeg {

std::vector<uint8_t> EncodeWithoutFixedComment(const pixels::PixelView& bgr, int32_t quality,
                                               const int32_t (&factors)[6]) {
  // The pixels go into a bitmap of the drawing layer and are sampled from it as SampleHDC
  // samples any context, so every plane (the reduced chroma planes included) is the one
  // SaveFile would encode.
  const gdi::MemorySurface surface = gdi::MemorySurface::Create(bgr.width, bgr.height, 24);
  {
    // The bitmap's lock is held while the pixels are copied in, and let go before sampling.
    const gdi::PixelAccess access = surface.Write();
    const pixels::PixelView& target = access.writable();
    if (target.empty() || bgr.format != pixels::PixelFormat::kBgr24 || target.width != bgr.width ||
        target.height != bgr.height) {
      throw Failure(1, "Sample failed");
    }
    for (int32_t y = 0; y < bgr.height; ++y)
      std::memcpy(target.Row(y), bgr.Row(y), static_cast<size_t>(bgr.width) * 3);
  }
  cJpeg encoder;
  encoder.SetQuality(quality);
  encoder.SetSamplingFrequencies(factors[0], factors[1], factors[2], factors[3], factors[4],
                                 factors[5]);
  if (encoder.SampleHDC(surface.hdc(), bgr.width, bgr.height) != 0)
    throw Failure(1, "Sample failed");
  EncoderState& state = cJpegInternals::Of(encoder);
  BuildStream(state, "");
  return state.output.Take();
}

}  // namespace pictora::jpeg
