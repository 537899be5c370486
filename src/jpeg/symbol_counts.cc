#include "jpeg/symbol_counts.h"

#include <algorithm>
#include <cstddef>

#include "base/numeric.h"

namespace pictora::jpeg {
namespace {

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
  ForEachInterleavedBlock(components, planes, frame, j, j, [&](int32_t, int32_t, int64_t block) {
    if (block < 0) {
      ++counts[0];
      return;
    }
    const int32_t value = dc[static_cast<size_t>(block)];
    ++counts[Category(value - predictor)];
    predictor = value;
  });
}


int32_t PlanHuffmanTables(const std::vector<Component>& components,
                          const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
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
        CountDcSymbolsInterleaved(components, planes, frame, j, components[j].plane.dc(), counts);
      } else {
        CountDcSymbolsSequential(components[j].plane.dc(), counts);
      }
    }
    if (!used) continue;
    SymbolCounts copy = counts;
    BuildOptimalTable(tables.dc[t], counts);
    DeriveHuffmanCodes(tables.dc[t], 11);
    bits_total += CodedBits(copy, tables.dc[t], false);

    for (int32_t j = 0; j < count; ++j) {
      if (TableOf(j) != t) continue;
      const CodedPlane& plane = components[j].plane;
      for (int32_t s = 0; s < 256; ++s) counts[s] += plane.ac_counts()[s];
      if (IsInterleaved(groups, j)) {
        const int64_t grid_blocks = int64_t{frame.mcus_across()} * frame.mcus_down() *
                                    components[j].h * components[j].v;
        counts[token::kEndOfBlock] += grid_blocks - static_cast<int64_t>(plane.block_count());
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
