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
// run/size symbols, and an EOB after trailing zeros. Consecutive symbols go to alternate
// tables, so that repeats of one symbol do not wait for each other's increments.
void CountAcSymbols(const int16_t* block, uint64_t mask, SymbolCounts (&counts)[2]) {
  int32_t previous = 0;
  size_t table = 0;
  while (mask != 0) {
    const int32_t z = std::countr_zero(mask);
    int32_t run = z - previous - 1;
    for (; run > 15; run -= 16) ++counts[1][kZeroRun];
    ++counts[table][16 * run + Category(block[z])];
    table ^= 1;
    previous = z;
    mask &= mask - 1;
  }
  if (previous < 63) ++counts[1][kEndOfBlock];
}

bool Matches(const PlaneSummary& summary, size_t blocks) {
  return summary.dc.size() == blocks && summary.ac_masks.size() == blocks;
}

}  // namespace

void StartSummary(size_t blocks, PlaneSummary& summary) {
  summary.dc.resize(blocks);
  summary.ac_masks.resize(blocks);
  summary.ac_counts.fill(0);
}

void SummariseBlocks(const int16_t* plane, size_t first, size_t count, const BlockKernels& kernels,
                     PlaneSummary& summary) {
  // Chunks of blocks small enough to stay in cache between the mask kernel and the counting.
  constexpr size_t kChunk = 256;
  SymbolCounts counts[2] = {};
  for (size_t start = first; start < first + count; start += kChunk) {
    const size_t n = std::min(kChunk, first + count - start);
    kernels.ac_masks(plane + 64 * start, n, summary.ac_masks.data() + start);
    for (size_t b = start; b < start + n; ++b) {
      summary.dc[b] = plane[64 * b];
      CountAcSymbols(plane + 64 * b, summary.ac_masks[b], counts);
    }
  }
  for (size_t s = 0; s < counts[0].size(); ++s) summary.ac_counts[s] += counts[0][s] + counts[1][s];
}

PlaneSummaries SummarisePlanes(const std::vector<Component>& components,
                               const BlockKernels& kernels) {
  PlaneSummaries summaries(components.size());
  for (size_t j = 0; j < components.size(); ++j) {
    const size_t blocks = components[j].coefficients.size() / 64;
    if (Matches(components[j].summary, blocks)) {
      summaries[j] = components[j].summary;
      continue;
    }
    StartSummary(blocks, summaries[j]);
    SummariseBlocks(components[j].coefficients.data(), 0, blocks, kernels, summaries[j]);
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
