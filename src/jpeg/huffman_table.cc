#include "jpeg/huffman_table.h"

#include <algorithm>
#include <vector>

#include "base/failure.h"

namespace pictora::jpeg {
namespace {

constexpr int32_t kSymbols = 257;

[[noreturn]] void BadTable() { throw Failure(1, "Bad Huffman Table"); }

// True when symbol a ranks before symbol b: a smaller count, or on equal counts the
// larger symbol value.
bool RanksBefore(const SymbolCounts& counts, int32_t a, int32_t b) {
  return counts[a] < counts[b] || (counts[a] == counts[b] && a > b);
}

// The two lowest-ranked symbols with a non-zero count; y is -1 when there is only one.
void FindTwoSmallest(const SymbolCounts& counts, int32_t& x, int32_t& y) {
  x = -1;
  y = -1;
  for (int32_t s = 0; s < kSymbols; ++s) {
    if (counts[s] == 0) continue;
    if (x < 0 || RanksBefore(counts, s, x)) {
      y = x;
      x = s;
    } else if (y < 0 || RanksBefore(counts, s, y)) {
      y = s;
    }
  }
}

}  // namespace

int32_t HuffmanTable::value_count() const {
  int32_t total = 0;
  for (uint8_t b : bits) total += b;
  return total;
}

void BuildOptimalTable(HuffmanTable& table, SymbolCounts& counts) {
  std::array<int32_t, kSymbols> code_size{};
  std::array<int32_t, kSymbols> next{};
  next.fill(-1);
  counts[256] = 1;
  for (;;) {
    int32_t x, y;
    FindTwoSmallest(counts, x, y);
    if (y < 0) {
      if (x >= 0) counts[x] = 0;
      break;
    }
    counts[x] += counts[y];
    counts[y] = 0;
    int32_t s = x;
    for (;;) {
      ++code_size[s];
      if (next[s] < 0) break;
      s = next[s];
    }
    next[s] = y;
    for (s = y; s >= 0; s = next[s]) ++code_size[s];
  }

  // Number of codes per length, before limiting (a code can be up to 256 bits long).
  std::vector<int32_t> bits(kSymbols + 2, 0);
  int32_t max_length = 0;
  for (int32_t size : code_size) {
    if (size == 0) continue;
    ++bits[size];
    max_length = std::max(max_length, size);
  }
  // Limit to 16 bits: move pairs of the longest codes up, splitting a shorter code.
  int32_t i = max_length;
  while (i > 16) {
    if (bits[i] > 0) {
      int32_t j = i - 2;
      while (j >= 1 && bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    } else {
      --i;
    }
  }
  while (i > 0 && bits[i] == 0) --i;
  if (i > 0) bits[i] -= 1;  // the reserved code point goes

  for (int32_t length = 1; length <= 16; ++length) {
    table.bits[length - 1] = static_cast<uint8_t>(bits[length]);
  }
  int32_t k = 0;
  for (int32_t length = 1; length <= max_length; ++length) {
    for (int32_t s = 0; s < 256; ++s) {
      if (code_size[s] == length) table.values[k++] = static_cast<uint8_t>(s);
    }
  }
}

void DeriveHuffmanCodes(HuffmanTable& table, int32_t max_symbol) {
  table.code_mask.fill(0);
  table.code.fill(-1);
  table.length.fill(0);
  int32_t k = 0;
  int32_t code = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    const int32_t count = table.bits[length - 1];
    if (k + count > 256) BadTable();
    for (int32_t n = 0; n < count; ++n) {
      const int32_t s = table.values[k];
      if (s > max_symbol || table.code[s] >= 0) BadTable();
      table.code_mask[s] = 1 << (length - 1);
      table.code[s] = code;
      table.length[s] = static_cast<uint8_t>(length);
      ++code;
      ++k;
    }
    if (code >= (1 << length)) BadTable();
    code *= 2;
  }
  if (k == 0) BadTable();
}

}  // namespace pictora::jpeg
