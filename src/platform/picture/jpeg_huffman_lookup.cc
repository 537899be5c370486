#include "platform/picture/jpeg_huffman_lookup.h"

namespace pictora::picture {
namespace {

// How far an AC symbol moves the coefficient index: past its run and itself; sixteen
// zeros; or (size 0 otherwise) to the end of the block.
int StepOf(int symbol) {
  const int run = symbol >> 4, size = symbol & 15;
  return size != 0 ? run + 1 : run == 15 ? 16 : 64;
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
  BuildValueLookup(dc);
  if (!dc) BuildSkipLookup();
  return true;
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
  value_.assign(size_t{1} << width, 0);
  for (uint32_t next = 0; next < value_.size(); ++next) {
    int symbol, length;
    if (!CodeAt(next, width, &symbol, &length)) continue;
    const int size = dc ? symbol : symbol & 15;
    if (length + size > width) {
      // A DC code whose extra bits reach past the lookup: the code alone, and their size.
      if (dc) value_[next] = static_cast<uint32_t>(length) | static_cast<uint32_t>(size) << 8;
      continue;
    }
    const uint32_t raw = (next >> (width - length - size)) & ((1u << size) - 1);
    const auto value = static_cast<uint16_t>(ExtendValue(raw, size));
    value_[next] = static_cast<uint32_t>(length + size) | static_cast<uint32_t>(dc ? 0 : StepOf(symbol)) << 8 |
                   uint32_t{value} << 16;
  }
}

void HuffmanLookup::BuildSkipLookup() {
  skip_.assign(size_t{1} << kAcSkipBits, 0);
  for (uint32_t next = 0; next < skip_.size(); ++next) {
    int used = 0, before_last = 0, steps = 0, first = 0;
    for (;;) {
      const int left = kAcSkipBits - used;
      int symbol, length;
      if (left == 0 || !CodeAt(next & ((1u << left) - 1), left, &symbol, &length)) break;
      if (length + (symbol & 15) > left) break;
      used += length + (symbol & 15);
      before_last = steps;
      steps += StepOf(symbol);
      if (first == 0) first = used | StepOf(symbol) << 4;
      if (StepOf(symbol) == 64) break;  // the block's end: what follows is the next block
    }
    if (first == 0) continue;
    skip_[next] = static_cast<uint32_t>(first) | static_cast<uint32_t>(used) << 11 |
                  static_cast<uint32_t>(before_last) << 15 | static_cast<uint32_t>(steps) << 22;
  }
}

int HuffmanLookup::Slow(uint32_t next16, int* length) const {
  int symbol;
  return CodeAt(next16, 16, &symbol, length) ? symbol : -1;
}

}  // namespace pictora::picture
