#include "platform/picture/jpeg_huffman_lookup.h"

#include <algorithm>

namespace pictora::picture {
namespace {

// How far an AC symbol moves the coefficient index: past its run and itself; sixteen
// zeros; or (size 0 otherwise) to the end of the block.
int StepOf(int symbol) {
  const int run = symbol >> 4, size = symbol & 15;
  return size != 0 ? run + 1 : run == 15 ? 16 : 64;
}

uint32_t SkipEntry(int first_length, int first_step, int all_length, int before_last,
                   int all_steps) {
  return static_cast<uint32_t>(first_length) | static_cast<uint32_t>(first_step) << 5 |
         static_cast<uint32_t>(all_length) << 12 | static_cast<uint32_t>(before_last) << 17 |
         static_cast<uint32_t>(all_steps) << 24;
}

}  // namespace

bool HuffmanLookup::Build(const uint8_t bits[17], const uint8_t values[256], bool dc) {
  // Code lengths in symbol order, then the canonical codes, refusing counts that do not
  // fit in their lengths (libjpeg's table checks).
  int sizes[257];
  uint32_t codes[257];
  int count = 0;
  for (int length = 1; length <= 16; ++length) {
    if (count + bits[length] > 256) return false;
    for (int i = 0; i < bits[length]; ++i) sizes[count++] = length;
  }
  sizes[count] = 0;
  uint32_t code = 0;
  for (int p = 0, length = sizes[0]; sizes[p] != 0; ++length) {
    while (sizes[p] == length) codes[p++] = code++;
    if (code >= (1u << length)) return false;
    code <<= 1;
  }
  for (int i = 0; dc && i < count; ++i) {
    if (values[i] > 15) return false;
  }
  for (int i = 0; i < 256; ++i) values_[i] = values[i];
  for (int length = 1, p = 0; length <= 16; ++length) {
    if (bits[length] == 0) {
      maxcode_[length] = -1;
      continue;
    }
    valoffset_[length] = p - static_cast<int32_t>(codes[p]);
    p += bits[length];
    maxcode_[length] = static_cast<int32_t>(codes[p - 1]);
  }
  count_ = count;
  for (int i = 0; i < count; ++i)
    codes_[i] = codes[i], lengths_[i] = static_cast<uint8_t>(sizes[i]);
  if (dc) BuildValueLookup(true);
  return true;
}

// The codes fill their ranges of the lookup, as libjpeg's own lookahead table is built;
// for a table that passed Build's checks this is what the bit-by-bit walk (CodeAt)
// finds, and bits that begin no code of `width` bits or fewer stay 0.
std::vector<uint16_t> HuffmanLookup::FirstCodes(int width) const {
  std::vector<uint16_t> first(size_t{1} << width, 0);
  for (int i = 0; i < count_ && lengths_[i] <= width; ++i) {
    const int spare = width - lengths_[i];
    const size_t from = size_t{codes_[i]} << spare;
    std::fill(first.begin() + static_cast<ptrdiff_t>(from),
              first.begin() + static_cast<ptrdiff_t>(from + (size_t{1} << spare)),
              static_cast<uint16_t>(values_[i] | lengths_[i] << 8));
  }
  return first;
}

// Resolves the bits the way Slow does, so that the lookups and Slow never disagree.
bool HuffmanLookup::CodeAt(uint32_t next, int width, int* symbol, int* length) const {
  for (int l = 1; l <= width && l <= 16; ++l) {
    const auto head = static_cast<int32_t>(next >> (width - l));
    if (head <= maxcode_[l]) {
      *symbol = values_[(head + valoffset_[l]) & 0xFF];
      *length = l;
      return true;
    }
  }
  return false;
}

void HuffmanLookup::BuildValueLookup(bool dc) {
  const int width = dc ? kDcBits : kAcValueBits;
  const std::vector<uint16_t> first = FirstCodes(width);
  value_.assign(first.size(), 0);
  for (uint32_t next = 0; next < value_.size(); ++next) {
    if (first[next] == 0) continue;
    const int symbol = first[next] & 0xFF, length = first[next] >> 8;
    const int size = dc ? symbol : symbol & 15;
    if (length + size > width) {
      // Extra bits that reach past the lookup: the code alone, and their size.
      value_[next] = dc ? static_cast<uint32_t>(length) | static_cast<uint32_t>(size) << 8
                        : static_cast<uint32_t>(length) |
                              static_cast<uint32_t>(StepOf(symbol)) << 8 | kExtraPending |
                              static_cast<uint32_t>(size) << 16;
      continue;
    }
    const uint32_t raw = (next >> (width - length - size)) & ((1u << size) - 1);
    const auto value = static_cast<uint16_t>(ExtendValue(raw, size));
    value_[next] = static_cast<uint32_t>(length + size) |
                   static_cast<uint32_t>(dc ? 0 : StepOf(symbol)) << 8 | uint32_t{value} << 16;
  }
}

// Built from the shortest widths up: the entry for `w` bits is their first code joined
// with the entry for the bits after it, so each entry costs one step.
void HuffmanLookup::BuildSkipLookup() {
  const std::vector<uint16_t> first = FirstCodes(kAcSkipBits);
  std::vector<std::vector<uint32_t>> by_width(kAcSkipBits + 1);
  by_width[0].assign(1, 0);
  for (int w = 1; w <= kAcSkipBits; ++w) {
    std::vector<uint32_t>& entries = by_width[static_cast<size_t>(w)];
    entries.assign(size_t{1} << w, 0);
    for (uint32_t next = 0; next < entries.size(); ++next) {
      const uint16_t code = first[size_t{next} << (kAcSkipBits - w)];
      const int symbol = code & 0xFF, length = code >> 8;
      if (code == 0 || length > w) continue;
      const int used = length + (symbol & 15), step = StepOf(symbol);
      if (used > w) {
        // Extra bits past the lookup: this code alone, its length with them.
        entries[next] = SkipEntry(used, step, used, 0, step);
        continue;
      }
      const int left = w - used;
      const uint32_t rest =
          step == 64 ? 0 : by_width[static_cast<size_t>(left)][next & ((1u << left) - 1)];
      // The whole codes after the first, when there are any (a long one alone does not
      // count: it is taken by itself). They are joined only while the steps before the
      // last stay under 64 (more could never be taken together, and the fields stay in
      // range); else only the next code is.
      uint32_t entry = SkipEntry(used, step, used, 0, step);
      if (rest != 0 && AllLength(rest) <= left) {
        entry = step + StepsBeforeLast(rest) < 64
                    ? SkipEntry(used, step, used + AllLength(rest), step + StepsBeforeLast(rest),
                                step + AllSteps(rest))
                    : SkipEntry(used, step, used + FirstLength(rest), step, step + FirstStep(rest));
      }
      entries[next] = entry;
    }
  }
  skip_ = std::move(by_width[kAcSkipBits]);
}

int HuffmanLookup::Slow(uint32_t next16, int* length) const {
  int symbol;
  return CodeAt(next16, 16, &symbol, length) ? symbol : -1;
}

}  // namespace pictora::picture
