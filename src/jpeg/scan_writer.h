// The second pass over the coefficients: the entropy-coded scans.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/bit_writer.h"
#include "jpeg/block_order.h"
#include "jpeg/components.h"
#include "jpeg/symbol_counts.h"

namespace pictora::jpeg {

// Codes one block (64 coefficients in zig-zag order): the DC difference to the predictor,
// which it updates, then the AC run/size symbols, ZRLs and an EOB after trailing zeros.
// `mask` has bit z set for each non-zero AC coefficient z.
void CodeBlock(BitWriter& writer, const int16_t* block, uint64_t mask, int32_t& predictor,
               const HuffmanTable& dc, const HuffmanTable& ac);

// Every scan of the picture, one per component group, each with its SOS header.
void WriteScans(OutputBuffer& out, const std::vector<Component>& components,
                const std::vector<PlaneGeometry>& planes, const PlaneSummaries& summaries,
                const FrameSize& frame, const HuffmanTables& tables);

}  // namespace pictora::jpeg
