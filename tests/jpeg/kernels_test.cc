// The vectorised kernels against their scalar twins, bit for bit, on every vector target
// this processor runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <random>

#include "jpeg/block_kernels.h"
#include "jpeg/tables.h"

namespace pictora::jpeg {
namespace {

std::array<float, 64> DivisorsAt(int32_t quality, bool chroma) {
  QuantTable t;
  t.entries = ScaledQuantEntries(chroma ? kBaseChrominanceQuant : kBaseLuminanceQuant, quality);
  PrepareDivisors(t);
  return t.divisors;
}

TEST(Kernels, VectorTransformAndQuantiserMatchScalarOnMillionsOfBlocks) {
  constexpr size_t kBlocks = 64;  // per band
  constexpr size_t kStride = 8 * kBlocks + 8;
  constexpr int kBands = 1 << 13;  // 2^19 blocks per target, 2^21 in all on this machine
  const BlockKernels scalar = ScalarKernels();
  int targets = 0;
  ForEachVectorTarget([&](const char* name) {
    ++targets;
    const BlockKernels vector = VectorKernels();
    std::mt19937 random(12345);
    std::vector<float> band(8 * kStride), copy(8 * kStride);
    std::vector<int16_t> expected(64 * kBlocks), got(64 * kBlocks);
    size_t mismatches = 0;
    for (int n = 0; n < kBands; ++n) {
      const auto divisors = DivisorsAt(1 + int(random() % 100), random() % 2 == 1);
      const int kind = n % 4;
      for (float& v : band) {
        const auto r = static_cast<uint32_t>(random());
        switch (kind) {
          case 0: v = float(int(r % 256) - 128); break;                     // whole samples
          case 1: v = float(r % 2560000) / 10000.0f - 128.0f; break;        // converted colours
          case 2: v = (r & 1) ? 127.0f : -128.0f; break;                    // extremes
          default: v = float(int(r % 9) - 4) + float(r % 1000) / 977.0f; break;  // near flat
        }
      }
      copy = band;
      scalar.encode_band(band.data(), kStride, kBlocks, divisors.data(), expected.data());
      vector.encode_band(copy.data(), kStride, kBlocks, divisors.data(), got.data());
      if (expected != got) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << name;
  });
  EXPECT_GE(targets, 1);
}

TEST(Kernels, VectorColourConversionMatchesScalar) {
  const BlockKernels scalar = ScalarKernels();
  ForEachVectorTarget([&](const char* name) {
    const BlockKernels vector = VectorKernels();
    std::mt19937 random(99);
    for (size_t count : {1u, 7u, 8u, 15u, 16u, 17u, 63u, 64u, 65u, 200u, 4000u}) {
      std::vector<uint8_t> bgr(3 * count);
      for (int round = 0; round < 20; ++round) {
        for (uint8_t& b : bgr) b = static_cast<uint8_t>(random());
        for (const ColourWeights& w : kColourWeights) {
          std::vector<float> expected(count), got(count);
          scalar.convert_row(bgr.data(), count, w, expected.data());
          vector.convert_row(bgr.data(), count, w, got.data());
          ASSERT_EQ(std::memcmp(expected.data(), got.data(), count * sizeof(float)), 0)
              << name << " " << count;
        }
      }
    }
  });
}

// The vectorised conversion computes in single precision on split weights; its exactness
// argument is checked here on every 24-bit colour for each component.
TEST(Kernels, VectorColourConversionMatchesScalarOnEveryColour) {
  constexpr size_t kRow = 256 * 256;  // all G, B for one R
  std::vector<uint8_t> bgr(3 * kRow);
  std::vector<float> expected(kRow), got(kRow);
  for (const ColourWeights& w : kColourWeights) EXPECT_TRUE(SplitColourWeights(w).exact);
  ForEachVectorTarget([&](const char* name) {
    const BlockKernels vector = VectorKernels();
    size_t mismatches = 0;
    for (int r = 0; r < 256; ++r) {
      for (size_t i = 0; i < kRow; ++i) {
        bgr[3 * i] = static_cast<uint8_t>(i);
        bgr[3 * i + 1] = static_cast<uint8_t>(i >> 8);
        bgr[3 * i + 2] = static_cast<uint8_t>(r);
      }
      for (const ColourWeights& w : kColourWeights) {
        ScalarKernels().convert_row(bgr.data(), kRow, w, expected.data());
        vector.convert_row(bgr.data(), kRow, w, got.data());
        if (std::memcmp(expected.data(), got.data(), kRow * sizeof(float)) != 0) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0u) << name;
  });
}

TEST(Kernels, VectorNonZeroMasksMatchScalar) {
  const BlockKernels scalar = ScalarKernels();
  ForEachVectorTarget([&](const char* name) {
    std::mt19937 random(5);
    std::vector<int16_t> plane(64 * 4096);
    for (int16_t& v : plane) {
      const auto r = static_cast<uint32_t>(random());
      v = (r % 4 == 0) ? static_cast<int16_t>(int(r >> 8) % 2047 - 1023) : int16_t{0};
    }
    std::vector<uint64_t> expected(4096), got(4096);
    scalar.ac_masks(plane.data(), 4096, expected.data());
    VectorKernels().ac_masks(plane.data(), 4096, got.data());
    EXPECT_EQ(expected, got) << name;
    EXPECT_EQ(expected[0] & 1, 0u);
  });
}

TEST(Kernels, ScalarCanBeForced) {
  const char* was = std::getenv("PICTORA_SCALAR");
  const std::string previous = was != nullptr ? was : "";
  setenv("PICTORA_SCALAR", "1", 1);
  EXPECT_EQ(SelectedKernels().encode_band, ScalarKernels().encode_band);
  setenv("PICTORA_SCALAR", "0", 1);
  EXPECT_EQ(SelectedKernels().encode_band, VectorKernels().encode_band);
  if (was != nullptr) {
    setenv("PICTORA_SCALAR", previous.c_str(), 1);
  } else {
    unsetenv("PICTORA_SCALAR");
  }
}

}  // namespace
}  // namespace pictora::jpeg
