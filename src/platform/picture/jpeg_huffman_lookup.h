// Huffman decoding tables for the 1/8 decoder, built from a libjpeg table (counts per code
// length and symbols) with libjpeg's own checks and its canonical code assignment, so that
// a code decodes here to exactly what libjpeg decodes it to.
//
// Wide lookups resolve the next bits at once. The value lookup gives, for most codes, the
// whole length to take (code plus extra bits), the value and, for an AC code, how far the
// coefficient index moves (run + 1; 16 for sixteen zeros; 64 for the end of the block).
// The skip lookup of an AC table, for blocks whose AC values are not needed, covers as many
// whole codes as its bits hold, so that stepping over a block's coefficients costs about
// one lookup for every two of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictora::picture {

class HuffmanLookup {
 public:
  static constexpr int kDcBits = 10;       // bits of a DC table's value lookup
  static constexpr int kAcValueBits = 11;  // of an AC table's value lookup
  static constexpr int kAcSkipBits = 13;   // of an AC table's skip lookup

  // False when libjpeg would refuse the table: more than 256 symbols, counts that do not
  // form a code, or (for a DC table) a symbol above 15. Builds the value lookup of a DC
  // table; an AC table's lookups are built on demand, as the scan's blocks need them.
  bool Build(const uint8_t bits[17], const uint8_t values[256], bool dc);
  void NeedValueLookup() {
    if (value_.empty()) BuildValueLookup(false);
  }
  void NeedSkipLookup() {
    if (skip_.empty()) BuildSkipLookup();
  }

  // A value entry: bits 0-7 the length to take (0: decode with Slow); bits 8-14 the index
  // step of an AC code, or for a DC code the size of extra bits still to read after the
  // code (then bits 0-7 are the code's length alone); bits 16-31 the value, signed. An AC
  // code whose extra bits reach past the lookup has kExtraPending set, its length alone in
  // bits 0-7 and the size of its extra bits in bits 16-31.
  static constexpr uint32_t kExtraPending = 1u << 15;
  uint32_t ValueEntry(uint32_t next_bits) const { return value_[next_bits]; }
  static int Length(uint32_t entry) { return static_cast<int>(entry & 0xFF); }
  static int Step(uint32_t entry) { return static_cast<int>((entry >> 8) & 0x7F); }
  static int16_t Value(uint32_t entry) { return static_cast<int16_t>(entry >> 16); }

  // A skip entry, for the codes that start at the next bits (0: a code longer than the
  // lookup; use Slow): bits 0-4 the length of the first code with its extra bits, 5-11 its
  // step; bits 12-16 the length of all the whole codes the bits hold, 17-23 the steps of
  // all but the last, 24-31 the steps of all. All may be taken while the last one still
  // starts inside the block.
  static int FirstLength(uint32_t entry) { return static_cast<int>(entry & 0x1F); }
  static int FirstStep(uint32_t entry) { return static_cast<int>((entry >> 5) & 0x7F); }
  static int AllLength(uint32_t entry) { return static_cast<int>((entry >> 12) & 0x1F); }
  static int StepsBeforeLast(uint32_t entry) { return static_cast<int>((entry >> 17) & 0x7F); }
  static int AllSteps(uint32_t entry) { return static_cast<int>(entry >> 24); }
  const uint32_t* SkipEntries() const { return skip_.data(); }
  const uint32_t* ValueEntries() const { return value_.data(); }

  // Decodes the code at the front of the next 16 bits bit by bit, as libjpeg does: its
  // symbol (and its length in *length), or -1 for a code that is not in the table.
  int Slow(uint32_t next16, int* length) const;

 private:
  // The code at the front of `width` bits `next`: its symbol and length, or false when
  // the bits hold no whole code.
  bool CodeAt(uint32_t next, int width, int* symbol, int* length) const;
  // For every `width` bits, the code they begin with: symbol | length << 8, 0 for none.
  std::vector<uint16_t> FirstCodes(int width) const;
  void BuildValueLookup(bool dc);
  void BuildSkipLookup();

  std::vector<uint32_t> value_;
  std::vector<uint32_t> skip_;
  int32_t maxcode_[18]{};    // the largest code of each length; -1 when none
  int32_t valoffset_[18]{};  // the symbol index of a length's first code, less that code
  uint8_t values_[256]{};
  uint32_t codes_[256]{};   // the canonical code of each symbol, in symbol order
  uint8_t lengths_[256]{};  // and its length
  int count_ = 0;
};

// The value of `size` extra bits, as a JPEG coefficient difference is sent.
inline int32_t ExtendValue(uint32_t raw, int size) {
  if (size == 0) return 0;
  const int32_t v = static_cast<int32_t>(raw);
  return v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
}

}  // namespace pictora::picture
