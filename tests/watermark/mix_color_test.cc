// MixColor, the rule every blend rests on, and the vectorised kernels against it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/vector_targets.h"
#include "watermark/blend_kernels.h"
#include "watermark/watermark.h"

namespace pictora::watermark {
namespace {

TEST(MixColor, WorkedExamplesShortcutsAndTruncation) {
  struct Case {
    uint32_t d, s;
    uint8_t a;
    uint32_t expected;
  };
  const Case cases[] = {
      {0x00000000, 0x00FFFFFF, 128, 0x00808080},  // 32640 / 255 = 128 exactly
      {0x00000000, 0x00FFFFFF, 100, 0x00646464},  // 25500 / 255 = 100 in every channel
      {0x00000000, 0x00808080, 1,
       0x00000001},  // t = 128: red, green truncate to 0, blue rounds to 1
      {0x000000FF, 0x00FF0000, 64, 0x004000BF},   // red 16320 / 255 = 64, blue (48705 + 127) / 255
      {0xAB123456, 0xCD654321, 0, 0xAB123456},    // a = 0: the destination, top byte and all
      {0xAB123456, 0xCD654321, 255, 0xCD654321},  // a = 255: the source, top byte and all
      {0xFF000000, 0xFF000000, 1, 0x00000000},    // in between the top byte is cleared
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MixColor(c.d, c.s, c.a), c.expected)
        << std::hex << c.d << " " << c.s << " " << std::dec << int(c.a);
  }
  // A pixel mixed with itself stays itself at every weight.
  std::mt19937 random(7);
  for (int n = 0; n < 64; ++n) {
    const uint32_t p = random() & 0x00FFFFFFu;
    for (int a = 0; a < 256; ++a)
      ASSERT_EQ(MixColor(p, p, static_cast<uint8_t>(a)), p) << p << " " << a;
  }
}

// Every weight against every pair of channel values, in all three channels and with top
// bytes set, so the vectorised division and blue's rounding are checked exhaustively.
TEST(BlendKernels, VectorMatchesMixColorForEveryWeightAndChannelPair) {
  std::vector<uint32_t> source(65536), dest(65536);
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint32_t d = i & 0xFF, s = i >> 8;
    dest[i] = 0x5A000000u | d << 16 | (255 - d) << 8 | d;
    source[i] = 0xA5000000u | s << 16 | s << 8 | (255 - s);
  }
  int targets = 0;
  ForEachVectorTarget([&](const char* name) {
    ++targets;
    const BlendKernels vector = VectorBlendKernels();
    size_t mismatches = 0;
    for (int a = 0; a < 256; ++a) {
      std::vector<uint32_t> got = dest;
      vector.blend(got.data(), source.data(), got.size(), static_cast<uint8_t>(a), 0xFFFFFFFFu);
      for (size_t i = 0; i < got.size(); ++i) {
        mismatches += got[i] != MixColor(dest[i], source[i], static_cast<uint8_t>(a));
      }
    }
    EXPECT_EQ(mismatches, 0u) << name;
  });
  EXPECT_GE(targets, 1);
}

// Random runs of every length around the vector widths, with keys that hit, masks with
// 0, 255 and everything between, and every weight class: vector and scalar give the
// same words.
TEST(BlendKernels, VectorMatchesScalarOnRandomRuns) {
  const BlendKernels scalar = ScalarBlendKernels();
  ForEachVectorTarget([&](const char* name) {
    const BlendKernels vector = VectorBlendKernels();
    std::mt19937 random(99);
    size_t mismatches = 0;
    for (int run = 0; run < 4000; ++run) {
      const size_t n = random() % 70;
      const uint32_t key = random() % 4 == 0 ? 0xFFFFFFFFu : (random() & 0x00FFFFFFu) % 4;
      const uint8_t weights[] = {0, 1, 254, 255, static_cast<uint8_t>(random())};
      const uint8_t weight = weights[run % 5];
      std::vector<uint32_t> source(n), dest(n), mask(n);
      for (size_t i = 0; i < n; ++i) {
        source[i] =
            random() % 5 == 0 ? (random() & 0xFF000000u) | key : static_cast<uint32_t>(random());
        dest[i] = static_cast<uint32_t>(random());
        const uint32_t m = random() % 3 == 0 ? 0 : random() % 3 == 0 ? 255 : random() & 0xFF;
        mask[i] = (random() & 0xFFFFFF00u) | m;
      }
      std::vector<uint32_t> a = dest, b = dest;
      scalar.blend(a.data(), source.data(), n, weight, key);
      vector.blend(b.data(), source.data(), n, weight, key);
      mismatches += a != b;
      a = dest, b = dest;
      scalar.blend_masked(a.data(), source.data(), mask.data(), n, weight, key);
      vector.blend_masked(b.data(), source.data(), mask.data(), n, weight, key);
      mismatches += a != b;
    }
    EXPECT_EQ(mismatches, 0u) << name;
  });
}

}  // namespace
}  // namespace pictora::watermark
