// Huffman tables fitted to the symbols of a picture: the optimal code lengths of the JPEG
// standard's procedure (Annex K.2), limited to 16 bits, and the codes derived from them.
#pragma once

#include <array>
#include <cstdint>

namespace pictora::jpeg {

// 256 symbol counters plus index 256, the reserved code point that keeps any code from
// being all 1-bits.
using SymbolCounts = std::array<int64_t, 257>;

struct HuffmanTable {
  std::array<uint8_t, 16> bits{};        // number of codes of length 1 to 16
  std::array<uint8_t, 256> values{};     // symbols in code order; the first sum(bits) count
  std::array<int32_t, 256> code_mask{};  // per symbol 2^(length - 1); 0 without a code
  std::array<int32_t, 256> code{};       // per symbol its code, right-aligned; -1 without
  std::array<uint8_t, 256> length{};     // per symbol its code length; 0 without a code

  int32_t value_count() const;
};

// Fills table.bits and table.values from the counts, which it leaves all zero. Ties go to
// the larger symbol value first, so it gets the longer code.
void BuildOptimalTable(HuffmanTable& table, SymbolCounts& counts);

// Checks table.bits and table.values and fills code_mask, code and length. A table with
// too many codes, a symbol above max_symbol or twice, an all-1 code, or no symbol at all
// fails with "Bad Huffman Table".
void DeriveHuffmanCodes(HuffmanTable& table, int32_t max_symbol);

}  // namespace pictora::jpeg
