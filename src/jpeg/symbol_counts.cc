/*
 * Tallies the DC and AC symbols of the scans, builds the Huffman tables from them and sums the
 * size of the coded data. PlanHuffmanTables goes table by table, adding up the components that
 * share one, DC before AC. The tallies have to match what the scans emit, dummy blocks of
 * interleaved scans included, because a symbol that was not counted may get no code.
 */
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
    // The low four bits of an AC symbol give its extra bits: symbol 35 (0x23) carries 3, so five
    // of them with a 4-bit code cost 5 * (4 + 3) = 35 bits. A DC category is itself the number of
    // extra bits.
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

// Counts of DC categories in four sets used in turn: neighbouring blocks often share a
// category, and each increment would otherwise wait for the one before.
class DcCategoryTally {
 public:
  // Unsigned wrap-around keeps the turn intact, since 2^32 is a multiple of 4.
  void Add(int32_t category) { ++lanes_[next_++ % 4][category]; }
  void AddTo(SymbolCounts& counts) const {
    for (size_t s = 0; s < 17; ++s) {
      counts[s] += int64_t{lanes_[0][s]} + lanes_[1][s] + lanes_[2][s] + lanes_[3][s];
    }
  }

 private:
  int32_t lanes_[4][17] = {};  // categories 0-16
  uint32_t next_ = 0;
};

}  // namespace

void CountDcSymbolsSequential(const std::vector<int16_t>& dc, SymbolCounts& counts) {
  DcCategoryTally tally;
  int32_t predictor = 0;
  for (const int16_t value : dc) {
    // Values 5, 7, 7 give differences 5, 2, 0 and so categories 3, 2, 0.
    tally.Add(Category(value - predictor));
    predictor = value;
  }
  tally.AddTo(counts);
}

void CountDcSymbolsInterleaved(const std::vector<Component>& components,
                               const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                               int32_t j, const std::vector<int16_t>& dc, SymbolCounts& counts) {
  const Component& c = components[j];
  if (c.h == 1 && c.v == 1) {
    // One block per MCU: the real blocks come in plane order, and a dummy block (whose
    // difference is 0) leaves the predictor as it is.
    CountDcSymbolsSequential(dc, counts);
    // A grid of 4 x 3 MCUs over 8 DC values adds 12 - 8 = 4 here.
    counts[0] += int64_t{frame.mcus_across()} * frame.mcus_down() - static_cast<int64_t>(dc.size());
    return;
  }
  DcCategoryTally tally;
  int32_t predictor = 0;
  const int16_t* rows[4] = {};  // the next block of each block row of the MCU row
  const size_t across = static_cast<size_t>(planes[j].blocks_across());
  ForEachInterleavedBlock(
      components, planes, frame, j, j,
      [&](int32_t, int32_t t, int32_t row) {
        // Each block row keeps its own read position because an MCU takes blocks from several rows
        // in turn: with h = v = 2 and 6 blocks across, block rows 2 and 3 start at 12 and 18, and
        // their first MCU reads 12, 13, 18, 19.
        rows[t] = row < 0 ? nullptr : dc.data() + static_cast<size_t>(row) * across;
      },
      [&](int32_t, int32_t t, bool real) {
        if (!real) {
          tally.Add(0);
          return;
        }
        const int32_t value = *rows[t]++;
        tally.Add(Category(value - predictor));
        predictor = value;
      });
  tally.AddTo(counts);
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
    // Components may be counted one after another even when a scan interleaves them, as each has
    // its own predictor.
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
    // CodedBits needs the counts as they stood before BuildOptimalTable worked on them.
    SymbolCounts copy = counts;
    BuildOptimalTable(tables.dc[t], counts);
    DeriveHuffmanCodes(tables.dc[t], 11);
    bits_total += CodedBits(copy, tables.dc[t], false);

    for (int32_t j = 0; j < count; ++j) {
      if (TableOf(j) != t) continue;
      const CodedPlane& plane = components[j].plane;
      for (int32_t s = 0; s < 256; ++s) counts[s] += plane.ac_counts()[s];
      if (IsInterleaved(groups, j)) {
        // A dummy block has no AC coefficients and costs one end-of-block symbol. With 3 x 2 MCUs
        // and h = v = 2 the grid has 24 blocks, so a plane of 5 x 4 blocks adds 4.
        const int64_t grid_blocks =
            int64_t{frame.mcus_across()} * frame.mcus_down() * components[j].h * components[j].v;
        counts[token::kEndOfBlock] += grid_blocks - static_cast<int64_t>(plane.block_count());
      }
    }
    copy = counts;
    BuildOptimalTable(tables.ac[t], counts);
    DeriveHuffmanCodes(tables.ac[t], 255);
    bits_total += CodedBits(copy, tables.ac[t], true);
  }
  // Rounds up to whole bytes: 17 bits make 3.
  return CheckedNarrow((bits_total + 7) / 8);
}

}  // namespace pictora::jpeg
