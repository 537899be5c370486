// Damaged HEIC and AVIF files: whatever the reader gives for one, a picture or a refusal, is
// the same whatever the heap held before. The HEVC decoder leaves the coding blocks it cannot
// decode unwritten; a reader that took such a picture would hand out bytes of earlier
// pictures. The AVIF reader (libavif with dav1d) is held to the same.
// glibc's perturbation fills every block malloc hands out with one pattern, then with
// another: a picture that differs between the two runs holds bytes no file gave it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "platform/picture/image.h"
#include "platform/picture/picture_phone_fixtures.h"
#include "platform/picture/readers.h"

namespace pictora::picture {
namespace {

using namespace fixtures;

// Where the coded data lies: the payload of the top-level mdat box.
std::pair<size_t, size_t> MediaData(const Bytes& file) {
  const ByteView v(file);
  for (size_t at = 0; v.Has(at, 8);) {
    const size_t size = v.U32BE(at);
    if (size < 8 || !v.Has(at, size)) break;
    if (v.U8(at + 4) == 'm' && v.U8(at + 5) == 'd' && v.U8(at + 6) == 'a' && v.U8(at + 7) == 't')
      return {at + 8, size - 8};
    at += size;
  }
  return {0, 0};
}

// HEIC (or AVIF) photos, then copies of each with a few bytes of their coded data changed
// (past the parameter sets and sequence headers, which mostly make the decoder give up at
// once), from a fixed seed.
struct Mutated {
  std::vector<Bytes> originals;
  std::vector<Bytes> mutants;
  std::vector<size_t> original_of;  // for each mutant
};

Mutated Mutants(bool avif, size_t per_picture) {
  auto texture = [](int x, int y) {
    return Bgr{static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>((x ^ y) * 5),
               static_cast<uint8_t>(200 - y * 2)};
  };
  Mutated m;
  for (int quality : {40, 90}) {
    HeifOptions options;
    options.avif = avif, options.quality = quality;
    m.originals.push_back(WriteHeif(options, 96, 64, texture, [](int, int) { return -1; }));
  }
  std::mt19937 random(30);
  for (size_t o = 0; o < m.originals.size(); ++o) {
    const Bytes& original = m.originals[o];
    const auto [start, length] = MediaData(original);
    EXPECT_GT(length, 64u);
    if (length <= 64) continue;
    for (size_t i = 0; i < per_picture; ++i) {
      Bytes mutant = original;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int c = 0; c < changes; ++c) {
        const size_t at = start + length / 8 + random() % (length - length / 8);
        mutant[at] = static_cast<uint8_t>(random());
      }
      m.mutants.push_back(std::move(mutant));
      m.original_of.push_back(o);
    }
  }
  return m;
}

// Every mutant decoded with malloc's blocks filled from `pattern`: its pixels, or nothing.
std::vector<std::optional<std::vector<uint8_t>>> DecodeAll(const std::vector<Bytes>& mutants,
                                                           int pattern) {
  mallopt(M_PERTURB, pattern);
  std::vector<std::optional<std::vector<uint8_t>>> out;
  for (const Bytes& mutant : mutants) {
    std::optional<Image> image = DecodeHeif(mutant);
    out.push_back(image ? std::optional(std::move(image->pixels)) : std::nullopt);
  }
  mallopt(M_PERTURB, 0);
  return out;
}

TEST(HeifReader, DamagedFilesComeOutTheSameWhateverTheHeapHeld) {
  // The planes must come from the heap, where the pattern reaches, not from fresh mappings
  // (always zero).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  for (bool avif : {false, true}) {
    SCOPED_TRACE(avif ? "AVIF" : "HEIC");
    const Mutated m = Mutants(avif, 300);
    const std::vector<Bytes>& mutants = m.mutants;
    const auto originals = DecodeAll(m.originals, 0);
    const auto first = DecodeAll(mutants, 0x5A);
    const auto second = DecodeAll(mutants, 0xC3);
    size_t refused = 0, differing = 0, damaged = 0;
    for (size_t i = 0; i < mutants.size(); ++i) {
      refused += !first[i];
      damaged += first[i] && first[i] != originals[m.original_of[i]];
      if (first[i] != second[i]) {
        ++differing;
        ADD_FAILURE() << "mutant " << i << " depends on the heap";
      }
    }
    std::printf("%s: %zu mutants, %zu refused, %zu decoded with damage, %zu identical\n",
                avif ? "AVIF" : "HEIC", mutants.size(), refused, damaged,
                mutants.size() - differing);
    EXPECT_EQ(differing, 0u);
    // The damage shows: some mutants still decode, to other pixels than their original's.
    EXPECT_GT(damaged, 0u);
  }
}

}  // namespace
}  // namespace pictora::picture
