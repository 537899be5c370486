#include "jpeg/symbol_counts.h"

#include <algorithm>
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

// The AC symbols of one block: ZRLs before a non-zero value after more than 15 zeros,
// run/size symbols, and an EOB after trailing zeros.
void CountAcSymbols(const int16_t* block, uint64_t mask, SymbolCounts& counts) {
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

}  // namespace

PlaneSummaries SummarisePlanes(const std::vector<Component>& components,
                               const BlockKernels& kernels) {
  // Chunks of blocks small enough to stay in cache between the mask kernel and the counting.
  constexpr size_t kChunk = 256;
  PlaneSummaries summaries(components.size());
  for (size_t j = 0; j < components.size(); ++j) {
    const int16_t* plane = components[j].coefficients.data();
    const size_t blocks = components[j].coefficients.size() / 64;
    PlaneSummary& s = summaries[j];
    s.dc.resize(blocks);
    s.ac_masks.resize(blocks);
    for (size_t first = 0; first < blocks; first += kChunk) {
      const size_t n = std::min(kChunk, blocks - first);
      kernels.ac_masks(plane + 64 * first, n, s.ac_masks.data() + first);
      for (size_t b = first; b < first + n; ++b) {
        s.dc[b] = plane[64 * b];
        CountAcSymbols(plane + 64 * b, s.ac_masks[b], s.ac_counts);
      }
    }
  }
  return summaries;
}

void CountDcSymbolsSequential(const std::vector<int16_t>& dc, SymbolCounts& counts) {
  int32_t predictor = 0;
  for (int16_t value : dc) {
    ++counts[Category(value - predictor)];
    predictor = value;
  }
}

void CountDcSymbolsInterleaved(const std::vector<Component>& components,
                               const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                               int32_t j, const std::vector<int16_t>& dc, SymbolCounts& counts) {
  int32_t predictor = 0;
  ForEachInterleavedBlock(components, planes, frame, j, j, [&](int32_t, int64_t offset) {
    if (offset < 0) {
      ++counts[0];
      return;
    }
    const int32_t value = dc[static_cast<size_t>(offset / 64)];
    ++counts[Category(value - predictor)];
    predictor = value;
  });
}


int32_t PlanHuffmanTables(const std::vector<Component>& components,
                          const std::vector<PlaneGeometry>& planes,
                          const PlaneSummaries& summaries, const FrameSize& frame,
                          HuffmanTables& tables) {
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
        CountDcSymbolsInterleaved(components, planes, frame, j, summaries[j].dc, counts);
      } else {
        CountDcSymbolsSequential(summaries[j].dc, counts);
      }
    }
    if (!used) continue;
    SymbolCounts copy = counts;
    BuildOptimalTable(tables.dc[t], counts);
    DeriveHuffmanCodes(tables.dc[t], 11);
    bits_total += CodedBits(copy, tables.dc[t], false);

    for (int32_t j = 0; j < count; ++j) {
      if (TableOf(j) != t) continue;
      for (int32_t s = 0; s < 256; ++s) counts[s] += summaries[j].ac_counts[s];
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
