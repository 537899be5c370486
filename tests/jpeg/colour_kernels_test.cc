// Converting a row into several components at once gives, for each, the bits of the
// one-component conversion, scalar and on every vector target.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "jpeg/block_kernels.h"
#include "support/vector_targets.h"

namespace pictora::jpeg {
namespace {

TEST(Kernels, SeveralComponentsAtOnceMatchOneAtATime) {
  const BlockKernels scalar = ScalarKernels();
  auto check = [&](const BlockKernels& kernels, const char* name) {
    std::mt19937 random(321);
    for (size_t count : {1u, 7u, 8u, 17u, 63u, 64u, 65u, 129u, 4000u}) {
      std::vector<uint8_t> bgr(3 * count);
      for (uint8_t& b : bgr) b = static_cast<uint8_t>(random());
      // All three (full-size chroma), the two chroma components (a reduced pair) and one.
      for (size_t first : {size_t{0}, size_t{1}, size_t{2}}) {
        const size_t components = 3 - first;
        std::vector<std::vector<float>> got(components, std::vector<float>(count));
        float* out[3] = {};
        for (size_t c = 0; c < components; ++c) out[c] = got[c].data();
        kernels.convert_rows(bgr.data(), count, kColourWeights + first, out, components);
        for (size_t c = 0; c < components; ++c) {
          std::vector<float> expected(count);
          ConvertRow(scalar, bgr.data(), count, kColourWeights[first + c], expected.data());
          ASSERT_EQ(std::memcmp(expected.data(), got[c].data(), count * sizeof(float)), 0)
              << name << " " << count << " component " << first + c;
        }
      }
    }
  };
  check(scalar, "scalar");
  ForEachVectorTarget([&](const char* name) { check(VectorKernels(), name); });
}

}  // namespace
}  // namespace pictora::jpeg
