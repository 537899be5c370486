// The vectorised kernels against their scalar twins, bit for bit, on every vector target
// this processor runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "jpeg/block_kernels.h"
#include "jpeg/tables.h"
#include "support/vector_targets.h"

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
          case 0:
            v = float(int(r % 256) - 128);
            break;  // whole samples
          case 1:
            v = float(r % 2560000) / 10000.0f - 128.0f;
            break;  // converted colours
          case 2:
            v = (r & 1) ? 127.0f : -128.0f;
            break;  // extremes
          default:
            v = float(int(r % 9) - 4) + float(r % 1000) / 977.0f;
            break;  // near flat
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

// The quantiser must round the exact product, not the single-precision one. The hard
// cases are products near k + 1/2: exact ties (go to even), and products just off a
// half-integer whose single-precision rounding lands on it. Each divisor is tried against
// the coefficients whose products come closest to every half-integer in range, a few ulps
// either side, in both signs, and against random coefficients.
TEST(Kernels, VectorQuantiserRoundsTheExactProductHalfToEven) {
  std::vector<float> divisors = {0.125f, 0.0625f, 1.0f / 3.0f, 0.1f};
  for (int32_t quality : {1, 25, 50, 75, 95, 100}) {
    for (bool chroma : {false, true}) {
      for (float d : DivisorsAt(quality, chroma)) divisors.push_back(d);
    }
  }
  // A vector of eight with no single-precision product on a half-integer takes a shorter
  // path; the near and the random cases are kept in separate vectors so that both paths
  // are taken.
  std::vector<float> x, d;
  auto end_vector = [&] {
    while (x.size() % 8 != 0) {
      x.push_back(0.0f);
      d.push_back(1.0f);
    }
  };
  std::mt19937 random(7);
  for (float divisor : divisors) {
    for (int32_t k = -2100; k <= 2100; k += (k > -64 && k < 64) ? 1 : 37) {
      float near = static_cast<float>((k + 0.5) / divisor);
      for (int step = 0; step < 3; ++step) near = std::nextafter(near, -INFINITY);
      for (int step = 0; step < 7; ++step, near = std::nextafter(near, INFINITY)) {
        x.push_back(near);
        d.push_back(divisor);
      }
    }
    end_vector();
    for (int n = 0; n < 256; ++n) {
      const float bound = 2047.0f / divisor;
      x.push_back(std::uniform_real_distribution<float>(-bound, bound)(random));
      d.push_back(divisor);
    }
  }
  // Which hard cases the set holds: an exact tie, and a single-precision product on a
  // half-integer with the exact product above it and below it.
  size_t ties = 0, rounded_up_onto_half = 0, rounded_down_onto_half = 0;
  size_t vectors_off_half = 0;
  bool vector_on_half = false;
  std::vector<int32_t> expected(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double exact = static_cast<double>(x[i]) * static_cast<double>(d[i]);
    const float single = x[i] * d[i];
    expected[i] = static_cast<int32_t>(std::nearbyint(exact));
    if (single - std::floor(single) == 0.5f) {
      vector_on_half = true;
      if (exact == single) ++ties;
      if (exact < single) ++rounded_up_onto_half;
      if (exact > single) ++rounded_down_onto_half;
    }
    if (i % 8 == 7) {
      if (!vector_on_half) ++vectors_off_half;
      vector_on_half = false;
    }
  }
  EXPECT_GT(ties, 100u);
  EXPECT_GT(rounded_up_onto_half, 100u);
  EXPECT_GT(rounded_down_onto_half, 100u);
  EXPECT_GT(vectors_off_half, 500u);
  ForEachVectorTarget([&](const char* name) {
    std::vector<int32_t> got(x.size());
    QuantizeProductsVector(x.data(), d.data(), x.size(), got.data());
    size_t mismatches = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      if (got[i] != expected[i]) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << name << ": " << x[i] << " * " << d[i] << " gave " << got[i] << ", not "
                        << expected[i];
        }
      }
    }
    EXPECT_EQ(mismatches, 0u) << name << " of " << x.size();
  });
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
          ConvertRow(scalar, bgr.data(), count, w, expected.data());
          ConvertRow(vector, bgr.data(), count, w, got.data());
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
        ConvertRow(ScalarKernels(), bgr.data(), kRow, w, expected.data());
        ConvertRow(vector, bgr.data(), kRow, w, got.data());
        // The twins must agree to the bit, so the floats are compared as bytes.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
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

// PICTORA_SCALAR chooses the table once for the whole process, so each value is tried in a
// process of its own (the death test runs the binary afresh).
TEST(KernelsDeathTest, ScalarCanBeForced) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* value : {"1", "0"}) {
    EXPECT_EXIT(
        {
          setenv("PICTORA_SCALAR", value, 1);
          const bool scalar = SelectedKernels().encode_band == ScalarKernels().encode_band;
          const bool vector = SelectedKernels().encode_band == VectorKernels().encode_band;
          std::exit(value[0] == '1' ? (scalar ? 0 : 1) : (vector ? 0 : 1));
        },
        ::testing::ExitedWithCode(0), "")
        << value;
  }
}

}  // namespace
}  // namespace pictora::jpeg
