// Helpers for the encoder's tests: random pictures, sampling a plain buffer the way
// SampleHDC samples its capture surface, and decoding streams with libjpeg-turbo.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "jpeg/cjpeg.h"
#include "support/failure_number.h"
#include "support/hashes.h"
#include "support/picture_files.h"

namespace pictora::jpeg::testing {

// Top-down 8-bit R,G,B pixels.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgb[3 * (size_t(y) * width + x)]; }
};

// Smooth gradients plus noise: compresses like a photograph, not like white noise.
Picture RandomPicture(int32_t width, int32_t height, uint32_t seed, int32_t noise = 24);

// Samples the picture into the encoder's planes through the same capture sequence as
// SampleHDC, with a plain buffer for the surface: full-size planes are copies, reduced
// planes a box average (the drawing layer's stretching is not needed here).
void SamplePicture(cJpeg& encoder, const Picture& picture);

// Decoding with libjpeg-turbo and the failure helpers come from the test support library.
using pictora::testing::Decoded;
using pictora::testing::DecodeJpeg;
using pictora::testing::FailureNumberOf;
using pictora::testing::FailureTextOf;

using pictora::testing::Fnv1a64;

}  // namespace pictora::jpeg::testing
