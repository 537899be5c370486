#include "jpeg/symbol_counts.h"

#include <bit>
#include <cstddef>

#include "base/numeric.h"

namespace pictora::jpeg {
namespace {

constexpr int32_t kEndOfBlock = 0x00;
constexpr int32_t kZeroRun = 0xF0;

// Code lengths plus extra bits of every counted symbol of a table.
int64_t CodedBits(const SymbolCounts& counts, const HuffmanTable& table, bool is_ac) {
  int64_t total = 0;
  const int32_t symbols = is_ac ? 256 : 16;
  for (int32_t s = 0; s < symbols; ++s) {
    if (counts[s] == 0) continue;
    const int32_t extra = is_ac ? s % 16 : s;
    total += counts[s] * (table.length[s] + extra);
  }
  return total;
}

bool IsInterleaved(const std::vector<ScanGroup>& groups, int32_t j) {
  for (const ScanGroup& g : groups) {
    if (j >= g.first && j <= g.last) return g.interleaved();
  }
  return false;
}

}  // namespace

void CountDcSymbolsSequential(const CoefficientPlane& plane, SymbolCounts& counts) {
  int32_t predictor = 0;
  for (size_t at = 0; at < plane.size(); at += 64) {
    ++counts[Category(plane[at] - predictor)];
    predictor = plane[at];
  }
}

void CountDcSymbolsInterleaved(const std::vector<Component>& components,
                               const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                               int32_t j, SymbolCounts& counts) {
  const CoefficientPlane& plane = components[j].coefficients;
  int32_t predictor = 0;
  ForEachInterleavedBlock(components, planes, frame, j, j, [&](int32_t, int64_t offset) {
    if (offset < 0) {
      ++counts[0];
      return;
    }
    ++counts[Category(plane[offset] - predictor)];
    predictor = plane[offset];
  });
}

void CountAcSymbols(const CoefficientPlane& plane, const std::vector<uint64_t>& masks,
                    SymbolCounts& counts) {
  for (size_t b = 0; b < masks.size(); ++b) {
    const int16_t* block = plane.data() + 64 * b;
    uint64_t mask = masks[b];
    int32_t previous = 0;
    while (mask != 0) {
      const int32_t z = std::countr_zero(mask);
      int32_t run = z - previous - 1;
      for (; run > 15; run -= 16) ++counts[kZeroRun];
      ++counts[16 * run + Category(block[z])];
      previous = z;
      mask &= mask - 1;
    }
    if (previous < 63) ++counts[kEndOfBlock];
  }
}

int32_t PlanHuffmanTables(const std::vector<Component>& components,
                          const std::vector<PlaneGeometry>& planes, const AcMasks& masks,
                          const FrameSize& frame, HuffmanTables& tables) {
  const std::vector<ScanGroup> groups = GroupIntoScans(components);
  const int32_t count = static_cast<int32_t>(components.size());
  SymbolCounts counts{};
  int64_t bits_total = 0;
  for (int32_t t = 0; t < 4; ++t) {
    bool used = false;
    for (int32_t j = 0; j < count; ++j) {
      if (TableOf(j) != t) continue;
      used = true;
      if (IsInterleaved(groups, j)) {
        CountDcSymbolsInterleaved(components, planes, frame, j, counts);
      } else {
        CountDcSymbolsSequential(components[j].coefficients, counts);
      }
    }
    if (!used) continue;
    SymbolCounts copy = counts;
    BuildOptimalTable(tables.dc[t], counts);
    DeriveHuffmanCodes(tables.dc[t], 11);
    bits_total += CodedBits(copy, tables.dc[t], false);

    for (int32_t j = 0; j < count; ++j) {
      if (TableOf(j) != t) continue;
      CountAcSymbols(components[j].coefficients, masks[j], counts);
      if (IsInterleaved(groups, j)) {
        const int64_t grid_blocks = int64_t{frame.mcus_across()} * frame.mcus_down() *
                                    components[j].h * components[j].v;
        const int64_t plane_blocks = static_cast<int64_t>(components[j].coefficients.size() / 64);
        counts[kEndOfBlock] += grid_blocks - plane_blocks;
      }
    }
    copy = counts;
    BuildOptimalTable(tables.ac[t], counts);
    DeriveHuffmanCodes(tables.ac[t], 255);
    bits_total += CodedBits(copy, tables.ac[t], true);
  }
  return CheckedNarrow((bits_total + 7) / 8);
}

}  // namespace pictora::jpeg
