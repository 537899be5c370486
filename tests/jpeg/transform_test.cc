// The transform and the quantiser on blocks whose results are known.
#include <gtest/gtest.h>

#include "jpeg/block_kernels.h"
#include "jpeg/cjpeg.h"
#include "jpeg/encoder_state.h"

namespace pictora::jpeg {
namespace {

TEST(TransformBlock, FlatBlockGivesOnlyDc) {
  cJpeg encoder;  // quality 75: luminance entry 8 at position 0
  const QuantTable& luma = cJpegInternals::Of(encoder).quant[0];
  float block[64];
  std::fill(block, block + 64, 127.0f);
  TransformBlock(block);
  EXPECT_EQ(block[0], 8128.0f);
  int16_t out[64];
  QuantizeBlock(block, luma.divisors.data(), out);
  EXPECT_EQ(out[0], 127);
  for (int z = 1; z < 64; ++z) EXPECT_EQ(out[z], 0) << z;
}

TEST(TransformBlock, RampBlockRoundsHalfToEven) {
  cJpeg encoder;
  const QuantTable& luma = cJpegInternals::Of(encoder).quant[0];
  float block[64];
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) block[8 * r + c] = static_cast<float>(8 * r + c - 32);
  }
  TransformBlock(block);
  // The DC product is exactly -0.5 and rounds to 0, not -1.
  EXPECT_EQ(static_cast<double>(block[0]) * luma.divisors[0], -0.5);
  int16_t out[64];
  QuantizeBlock(block, luma.divisors.data(), out);
  int16_t expected[64] = {};
  expected[1] = -3;
  expected[2] = -24;
  expected[9] = -2;
  for (int z = 0; z < 64; ++z) EXPECT_EQ(out[z], expected[z]) << z;
}

TEST(QuantizeBlock, ExactHalvesRoundToEven) {
  // With divisors of 0.5 the products are exactly v / 2.
  float divisors[64];
  std::fill(divisors, divisors + 64, 0.5f);
  float block[64] = {};
  const float values[] = {1, -1, 3, -3, 5, -5};
  const int16_t rounded[] = {0, 0, 2, -2, 2, -2};
  for (int i = 0; i < 6; ++i) block[i] = values[i];
  int16_t out[64];
  QuantizeBlock(block, divisors, out);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[kZigZagPosition[i]], rounded[i]) << values[i];
}

TEST(ColourWeights, ProductsAndSumExactThenOneRounding) {
  // Y of white: 255 * (0.299f + 0.587f + 0.114f) - 128, summed exactly in double.
  float y;
  const uint8_t white[3] = {255, 255, 255};
  ConvertRow(ScalarKernels(), white, 1, kColourWeights[0], &y);
  const double exact =
      255.0 * double(0.299f) + 255.0 * double(0.587f) + 255.0 * double(0.114f) - 128.0;
  EXPECT_EQ(y, static_cast<float>(exact));
  EXPECT_NEAR(y, 127.0f, 1e-4);
  float cb;
  const uint8_t blue[3] = {200, 0, 0};  // B, G, R
  ConvertRow(ScalarKernels(), blue, 1, kColourWeights[1], &cb);
  EXPECT_EQ(cb, 100.0f);
}

}  // namespace
}  // namespace pictora::jpeg
