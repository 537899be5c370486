// Fuzz target: colour profiles. The bytes are an ICC profile for each pixel layout; a
// transform made from them converts a row of every 8-bit value. lcms2 must neither crash
// its caller nor leak, whatever the profile.
#include <cstdint>
#include <vector>

#include "platform/picture/colour_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pictora::picture::ColourInput;
  std::vector<uint8_t> in(256 * 4), out(256 * 3);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
  for (ColourInput input : {ColourInput::kBgr, ColourInput::kCmyk, ColourInput::kCmykInverted}) {
    const pictora::picture::ColourTransformPtr transform =
        pictora::picture::TransformToSrgb({data, size}, input);
    if (transform) transform->Convert(in.data(), out.data(), 256);
  }
  volatile uint8_t sink = out[0];
  (void)sink;
  return 0;
}
