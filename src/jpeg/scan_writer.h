// The second pass over the blocks: the entropy-coded scans, coded from each component's
// CodedPlane.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "jpeg/bit_writer.h"
#include "jpeg/block_order.h"
#include "jpeg/components.h"
#include "jpeg/symbol_counts.h"

namespace pictora::jpeg {

// A symbol's code shifted left past the symbol's extra bits, and the bit count of both:
// a symbol goes out with its extra bits in one lookup and one Put.
struct CodeEntry {
  uint32_t bits = 0;
  int32_t count = 0;
};
// The DC and AC table of a component made ready for coding. A symbol without a code
// (token::kBlockEnd among them) writes nothing.
struct CodingTable {
  std::array<CodeEntry, 17> dc{};  // by category
  std::array<CodeEntry, 256> ac{};
};
CodingTable MakeCodingTable(const HuffmanTable& dc, const HuffmanTable& ac);

// Codes one block: the DC difference of `dc` to the predictor, which it updates, then the
// block's AC tokens. Returns where the next block's tokens start.
const uint16_t* CodeBlock(BitWriter& writer, int32_t dc, const uint16_t* tokens, int32_t& predictor,
                          const CodingTable& table);

// Every scan of the picture, one per component group, each with its SOS header.
void WriteScans(OutputBuffer& out, const std::vector<Component>& components,
                const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                const HuffmanTables& tables);

}  // namespace pictora::jpeg
