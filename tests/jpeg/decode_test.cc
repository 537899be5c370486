// Streams decoded back by libjpeg-turbo: every size around the MCU edges and every
// sampling factor set must decode without warnings and stay close to the picture.
#include <gtest/gtest.h>

#include <cmath>

#include "encode_helper.h"

namespace pictora::jpeg {
namespace {

using testing::Decoded;
using testing::Picture;

// Mean absolute difference per channel between picture and decoded (grey compares Y).
double MeanError(const Picture& p, const Decoded& d) {
  double total = 0;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const uint8_t* in = p.at(x, y);
      if (d.components == 1) {
        const double luma = 0.299 * in[0] + 0.587 * in[1] + 0.114 * in[2];
        total += std::abs(luma - d.pixels[size_t(y) * p.width + x]);
      } else {
        const uint8_t* out = &d.pixels[3 * (size_t(y) * p.width + x)];
        for (int c = 0; c < 3; ++c) total += std::abs(int(in[c]) - int(out[c])) / 3.0;
      }
    }
  }
  return total / (double(p.width) * p.height);
}

TEST(DecodeBack, EverySizeAndFactorSetDecodesCleanly) {
  const int factor_sets[][6] = {{2, 2, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {4, 4, 4, 4, 4, 4},
                                {4, 4, 1, 1, 1, 1}, {3, 3, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1},
                                {1, 2, 1, 1, 1, 1}, {4, 2, 2, 1, 1, 1}, {3, 1, 1, 1, 1, 1},
                                {2, 2, 2, 2, 2, 2}, {1, 1, 0, 0, 0, 0}, {1, 4, 1, 2, 1, 1}};
  const int sizes[][2] = {{1, 1},   {7, 9},   {16, 16}, {24, 17}, {8, 8},
                          {15, 15}, {17, 33}, {31, 32}, {33, 31}, {47, 49},
                          {63, 65}, {64, 64}, {1, 40},  {40, 1},  {97, 23}};
  uint32_t seed = 7;
  for (const auto& f : factor_sets) {
    for (const auto& size : sizes) {
      for (int quality : {75, 100}) {
        cJpeg encoder;
        encoder.SetQuality(quality);
        encoder.SetSamplingFrequencies(f[0], f[1], f[2], f[3], f[4], f[5]);
        const Picture picture = testing::RandomPicture(size[0], size[1], ++seed, 3);
        testing::SamplePicture(encoder, picture);
        const ByteArray stream = encoder.SaveBinary();
        Decoded d;
        const std::string where = std::to_string(f[0]) + std::to_string(f[1]) +
                                  std::to_string(f[2]) + std::to_string(f[3]) + " " +
                                  std::to_string(size[0]) + "x" + std::to_string(size[1]) + " q" +
                                  std::to_string(quality);
        ASSERT_TRUE(testing::DecodeJpeg(stream.data(), stream.size() - 2, d)) << where << d.message;
        EXPECT_EQ(d.warnings, 0) << where << " " << d.message;
        ASSERT_EQ(d.width, size[0]) << where;
        ASSERT_EQ(d.height, size[1]) << where;
        // Full-size planes keep nearly everything at quality 100; reduced chroma planes of
        // small steep gradients lose most (the decoder's upsampling is not our reduction).
        const bool full_chroma = f[2] == 0 || (f[2] == f[0] && f[3] == f[1] && f[4] == f[0]);
        const double limit = full_chroma ? (quality == 100 ? 1.0 : 3.0) : 12.0;
        EXPECT_LT(MeanError(picture, d), limit) << where;
      }
    }
  }
}

}  // namespace
}  // namespace pictora::jpeg
