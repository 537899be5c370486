// Counting the symbols the scans will emit, and building from the counts every Huffman
// table the scans use. The AC symbols were counted as the planes were made (CodedPlane);
// the DC symbols are counted here, in the order of each scan.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "jpeg/block_order.h"
#include "jpeg/components.h"
#include "jpeg/huffman_table.h"

namespace pictora::jpeg {

// The DC and AC table of a component: 0 for component 0, 1 for the others.
inline int32_t TableOf(int32_t component_index) { return component_index == 0 ? 0 : 1; }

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
                          const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                          HuffmanTables& tables);

}  // namespace pictora::jpeg
