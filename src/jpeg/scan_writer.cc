#include "jpeg/scan_writer.h"

#include <bit>

#include "jpeg/segments.h"

namespace pictora::jpeg {
namespace {

void PutSymbol(BitCursor& writer, const HuffmanTable& table, int32_t symbol, int32_t value,
               int32_t category) {
  // The code and the extra bits go in one call: at most 16 + 11 bits.
  const uint32_t code = static_cast<uint32_t>(table.code[symbol]);
  const uint32_t extra = ExtraBits(value) & ((1u << category) - 1);
  writer.Put((code << category) | extra, table.length[symbol] + category);
}

// CodeBlock on a local copy of the writer state.
void CodeBlockBits(BitCursor& writer, const int16_t* block, uint64_t mask, int32_t& predictor,
                   const HuffmanTable& dc, const HuffmanTable& ac) {
  const int32_t diff = block[0] - predictor;
  predictor = block[0];
  const int32_t dc_category = Category(diff);
  PutSymbol(writer, dc, dc_category, diff, dc_category);

  int32_t previous = 0;
  while (mask != 0) {
    const int32_t z = std::countr_zero(mask);
    int32_t run = z - previous - 1;
    for (; run > 15; run -= 16) writer.Put(static_cast<uint32_t>(ac.code[0xF0]), ac.length[0xF0]);
    const int32_t value = block[z];
    const int32_t category = Category(value);
    PutSymbol(writer, ac, 16 * run + category, value, category);
    previous = z;
    mask &= mask - 1;
  }
  if (previous < 63) writer.Put(static_cast<uint32_t>(ac.code[0]), ac.length[0]);
}

void WriteSingleScan(OutputBuffer& out, const std::vector<Component>& components,
                     const PlaneSummaries& summaries, int32_t j, const HuffmanTables& tables) {
  WriteScanHeader(out, components, j, j);
  BitWriter writer(out);
  const CoefficientPlane& plane = components[j].coefficients;
  const HuffmanTable& dc = tables.dc[TableOf(j)];
  const HuffmanTable& ac = tables.ac[TableOf(j)];
  int32_t predictor = 0;
  for (size_t b = 0; b < summaries[j].ac_masks.size(); ++b) {
    writer.ReserveBlock();
    CodeBlock(writer, plane.data() + 64 * b, summaries[j].ac_masks[b], predictor, dc, ac);
  }
  writer.Flush();
}

void WriteInterleavedScan(OutputBuffer& out, const std::vector<Component>& components,
                          const std::vector<PlaneGeometry>& planes, const PlaneSummaries& summaries,
                          const FrameSize& frame, const ScanGroup& group,
                          const HuffmanTables& tables) {
  WriteScanHeader(out, components, group.first, group.last);
  BitWriter writer(out);
  int32_t predictors[3] = {0, 0, 0};
  int16_t dummy[64] = {};
  ForEachInterleavedBlock(components, planes, frame, group.first, group.last,
                          [&](int32_t j, int64_t offset) {
                            writer.ReserveBlock();
                            const HuffmanTable& dc = tables.dc[TableOf(j)];
                            const HuffmanTable& ac = tables.ac[TableOf(j)];
                            int32_t& predictor = predictors[j - group.first];
                            // A dummy block repeats the predictor: DC difference 0, then EOB.
                            dummy[0] = static_cast<int16_t>(predictor);
                            if (offset < 0) {
                              CodeBlock(writer, dummy, 0, predictor, dc, ac);
                            } else {
                              CodeBlock(writer, components[j].coefficients.data() + offset,
                                        summaries[j].ac_masks[static_cast<size_t>(offset / 64)], predictor, dc, ac);
                            }
                          });
  writer.Flush();
}

}  // namespace

void CodeBlock(BitWriter& writer, const int16_t* block, uint64_t mask, int32_t& predictor,
               const HuffmanTable& dc, const HuffmanTable& ac) {
  BitCursor bits = writer.Borrow();
  CodeBlockBits(bits, block, mask, predictor, dc, ac);
  writer.Return(bits);
}

void WriteScans(OutputBuffer& out, const std::vector<Component>& components,
                const std::vector<PlaneGeometry>& planes, const PlaneSummaries& summaries,
                const FrameSize& frame, const HuffmanTables& tables) {
  for (const ScanGroup& group : GroupIntoScans(components)) {
    if (group.interleaved()) {
      WriteInterleavedScan(out, components, planes, summaries, frame, group, tables);
    } else {
      WriteSingleScan(out, components, summaries, group.first, tables);
    }
  }
}

}  // namespace pictora::jpeg
