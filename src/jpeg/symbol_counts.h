// The first of the two passes over the coefficients: counting the symbols the scans will
// emit, and building from the counts every Huffman table the scans use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "jpeg/block_kernels.h"
#include "jpeg/block_order.h"
#include "jpeg/components.h"
#include "jpeg/huffman_table.h"

namespace pictora::jpeg {

// The DC and AC table of a component: 0 for component 0, 1 for the others.
inline int32_t TableOf(int32_t component_index) { return component_index == 0 ? 0 : 1; }

using PlaneSummaries = std::vector<PlaneSummary>;
// The summary of every plane: the one sampling made, or a new one where it is missing.
PlaneSummaries SummarisePlanes(const std::vector<Component>& components,
                               const BlockKernels& kernels);
// Sizes a summary for a plane of `blocks` blocks, with no symbols counted yet.
void StartSummary(size_t blocks, PlaneSummary& summary);
// Adds blocks [first, first + count) of a plane to its started summary.
void SummariseBlocks(const int16_t* plane, size_t first, size_t count, const BlockKernels& kernels,
                     PlaneSummary& summary);

// DC symbols of a plane coded alone, in plane order, from its blocks' DC values.
void CountDcSymbolsSequential(const std::vector<int16_t>& dc, SymbolCounts& counts);
// DC symbols of component j in an interleaved scan: its dummy blocks count category 0.
void CountDcSymbolsInterleaved(const std::vector<Component>& components,
                               const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                               int32_t j, const std::vector<int16_t>& dc, SymbolCounts& counts);

struct HuffmanTables {
  std::array<HuffmanTable, 4> dc;
  std::array<HuffmanTable, 4> ac;
};

// Counts the symbols of every scan and builds the tables they use; returns the size of
// the coded data in bytes, without stuffed bytes and the padding of each scan.
int32_t PlanHuffmanTables(const std::vector<Component>& components,
                          const std::vector<PlaneGeometry>& planes,
                          const PlaneSummaries& summaries, const FrameSize& frame,
                          HuffmanTables& tables);

}  // namespace pictora::jpeg
