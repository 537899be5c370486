/*
 * Turns the planned Huffman tables and each component's stored DC values and AC tokens into the
 * entropy-coded scans. WriteScans makes the lookup tables once, then codes each component group
 * either alone in plane order or interleaved in MCU order. Both paths code a block through
 * CodeBlockBits, which works on a local BitCursor borrowed from the BitWriter. That cursor must
 * have room before a block and be returned before the flush. The DC predictor starts at 0 in each
 * scan, and dummy blocks fill out the MCUs of an interleaved one.
 */
#include "jpeg/scan_writer.h"

#include "jpeg/segments.h"

namespace pictora::jpeg {
namespace {

// What a dummy block codes after its DC difference of 0: an EOB.
constexpr uint16_t kDummyBlockTokens[] = {token::kEndOfBlock};

// Leaves the low `category` bits of the entry zero, so that the extra bits can be ORed in. Code
// 101 of length 3 with category 2 gives bits 10100 and count 5.
CodeEntry EntryOf(const HuffmanTable& table, int32_t symbol, int32_t category) {
  const int32_t length = table.length[static_cast<size_t>(symbol)];
  // Without this a symbol that has no code would still put out `category` bits.
  if (length == 0) return {};
  const auto code = static_cast<uint32_t>(table.code[static_cast<size_t>(symbol)]);
  return {code << category, length + category};
}

// CodeBlock on a local copy of the writer state, which has room for the block. Inlined
// into the scan loops, so that the state stays in registers.
[[gnu::always_inline]] inline const uint16_t* CodeBlockBits(BitCursor& bits, int32_t diff,
                                                            const uint16_t* tokens,
                                                            const CodingTable& table) {
  uint32_t category, dc_extra;
  // Differences of -255 to 255 come from a table. -5 gives category 3 and extra bits 010.
  if (const uint16_t* small = SmallValueToken(diff)) [[likely]] {
    category = *small & 0x0F;
    dc_extra = uint32_t{*small} >> 8;
  } else {
    category = static_cast<uint32_t>(Category(diff));
    // The mask keeps only the category's low bits, as a negative value has all its high bits set.
    // For -300 the category is 9 and -301 & 511 is 211.
    dc_extra = ExtraBits(diff) & ((uint32_t{1} << category) - 1);
  }
  const CodeEntry& dc = table.dc[category];
  bits.Put(dc.bits | dc_extra, dc.count);
  for (;;) {
    const uint32_t t = *tokens++;
    uint32_t extra = t >> 8;
    // A value with too many extra bits for the high byte of its token has the rest in the next
    // token, so the pointer must step past both.
    if (token::HasMoreExtraBits(t)) extra |= uint32_t{*tokens++} << token::kInlineExtraBits;
    const CodeEntry& ac = table.ac[t & 0xFF];
    bits.Put(ac.bits | extra, ac.count);
    // Tested after the Put, so that an end-of-block token which has a code is still written. The
    // pointer is already at the next block's tokens.
    if (token::EndsBlock(t)) return tokens;
  }
}

void WriteSingleScan(OutputBuffer& out, const std::vector<Component>& components, int32_t j,
                     const CodingTable& table) {
  WriteScanHeader(out, components, j, j);
  BitWriter writer(out);
  BitCursor bits = writer.Borrow();
  const CodedPlane& plane = components[static_cast<size_t>(j)].plane;
  // Read once for the whole plane: the loop relies on the tokens of all block rows lying one after
  // another.
  const uint16_t* tokens = plane.RowTokens(0);
  int32_t predictor = 0;
  for (const int16_t dc : plane.dc()) {
    // CodeBlockBits does not check for space itself, so this has to come before each block.
    if (!bits.HasRoomForBlock()) bits = writer.Reserved(bits);
    tokens = CodeBlockBits(bits, dc - predictor, tokens, table);
    predictor = dc;
  }
  // The last bits are in the local cursor until it is returned, so a flush before this would miss
  // them.
  writer.Return(bits);
  writer.Flush();
}

void WriteInterleavedScan(OutputBuffer& out, const std::vector<Component>& components,
                          const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                          const ScanGroup& group, const CodingTable (&tables)[2]) {
  WriteScanHeader(out, components, group.first, group.last);
  BitWriter writer(out);
  BitCursor bits = writer.Borrow();
  // One predictor per component of the scan: blocks of different components alternate, but each DC
  // difference is to the same component's previous block.
  int32_t predictors[3] = {0, 0, 0};
  // The next block of each block row of the current MCU row: its DC value and tokens.
  struct RowCursor {
    const int16_t* dc = nullptr;
    const uint16_t* tokens = nullptr;
  };
  // Indexed by the component's place in the group, then by block row within the MCU.
  RowCursor cursors[3][4];
  ForEachInterleavedBlock(
      components, planes, frame, group.first, group.last,
      [&](int32_t j, int32_t t, int32_t row) {
        // A negative row stands for no row of the plane. Its cursor can stay stale because dummy
        // blocks return before using one.
        if (row < 0) return;
        const CodedPlane& plane = components[static_cast<size_t>(j)].plane;
        const size_t start = static_cast<size_t>(row) * static_cast<size_t>(plane.blocks_across());
        cursors[j - group.first][t] = {plane.dc().data() + start, plane.RowTokens(row)};
      },
      [&](int32_t j, int32_t t, bool real) {
        if (!bits.HasRoomForBlock()) bits = writer.Reserved(bits);
        const CodingTable& table = tables[TableOf(j)];
        int32_t& predictor = predictors[j - group.first];
        if (!real) {
          // A dummy block repeats the predictor: DC difference 0, then EOB.
          CodeBlockBits(bits, 0, kDummyBlockTokens, table);
          // Neither cursor nor predictor moves, so the next real block is coded against the last
          // real one.
          return;
        }
        RowCursor& cursor = cursors[j - group.first][t];
        const int32_t dc = *cursor.dc++;
        cursor.tokens = CodeBlockBits(bits, dc - predictor, cursor.tokens, table);
        predictor = dc;
      });
  writer.Return(bits);
  writer.Flush();
}

}  // namespace

CodingTable MakeCodingTable(const HuffmanTable& dc, const HuffmanTable& ac) {
  CodingTable table;
  // Categories 0 to 16 cover the difference of any two int16 values: the largest, 65535, has 16
  // bits.
  for (int32_t category = 0; category < 17; ++category) {
    table.dc[static_cast<size_t>(category)] = EntryOf(dc, category, category);
  }
  for (int32_t symbol = 0; symbol < 256; ++symbol) {
    // The low four bits of an AC symbol are its category, so 0x35 is followed by 5 extra bits.
    table.ac[static_cast<size_t>(symbol)] = EntryOf(ac, symbol, symbol & 15);
  }
  // Cleared whatever the table holds for this symbol, since it only ends the token loop and must
  // put out no bits.
  table.ac[token::kBlockEnd] = {};
  return table;
}

const uint16_t* CodeBlock(BitWriter& writer, int32_t dc, const uint16_t* tokens, int32_t& predictor,
                          const CodingTable& table) {
  BitCursor bits = writer.Reserved(writer.Borrow());
  tokens = CodeBlockBits(bits, dc - predictor, tokens, table);
  predictor = dc;
  writer.Return(bits);
  return tokens;
}

void WriteScans(OutputBuffer& out, const std::vector<Component>& components,
                const std::vector<PlaneGeometry>& planes, const FrameSize& frame,
                const HuffmanTables& tables) {
  // Two pairs are enough because TableOf gives only 0 or 1. With a single component the second
  // pair is made but not used.
  const CodingTable coding[2] = {MakeCodingTable(tables.dc[0], tables.ac[0]),
                                 MakeCodingTable(tables.dc[1], tables.ac[1])};
  for (const ScanGroup& group : GroupIntoScans(components)) {
    if (group.interleaved()) {
      WriteInterleavedScan(out, components, planes, frame, group, coding);
    } else {
      WriteSingleScan(out, components, group.first, coding[TableOf(group.first)]);
    }
  }
}

}  // namespace pictora::jpeg
