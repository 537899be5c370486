#include "jpeg/coded_plane.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/failure.h"

namespace pictora::jpeg {
namespace {

// The token (and the token after it) of a value of category 9 or more after `run` zeros.
uint16_t* PutWideValue(int32_t value, int32_t run, uint16_t* out) {
  const int32_t category = Category(value);
  const uint32_t extra = ExtraBits(value) & ((1u << category) - 1);
  *out++ = static_cast<uint16_t>(static_cast<uint8_t>(16 * run + category) | ((extra & 0xFF) << 8));
  *out++ = static_cast<uint16_t>(extra >> 8);
  return out;
}

// The AC tokens of one block from the mask of its non-zero AC coefficients; returns the
// end of what it wrote. Symbols are counted as they go, consecutive ones into alternate
// tables, so that repeats of one symbol do not wait for each other's increments.
uint16_t* TokeniseBlock(const int16_t* block, uint64_t mask, uint16_t* out,
                        SymbolCounts (&counts)[2]) {
  int32_t previous = 0;
  size_t table = 0;
  while (mask != 0) {
    const int32_t z = std::countr_zero(mask);
    int32_t run = z - previous - 1;
    for (; run > 15; run -= 16) {
      *out++ = token::kZeroRun;
      ++counts[1][token::kZeroRun];
    }
    const int32_t value = block[z];
    const uint16_t* small = SmallValueToken(value);
    if (small != nullptr) [[likely]] {
      const auto t = static_cast<uint16_t>(*small + 16 * run);
      *out++ = t;
      ++counts[table][t & 0xFF];
    } else {
      out = PutWideValue(value, run, out);
      ++counts[table][out[-2] & 0xFF];
    }
    table ^= 1;
    previous = z;
    mask &= mask - 1;
  }
  if (previous < 63) {
    *out++ = token::kEndOfBlock;
    ++counts[1][token::kEndOfBlock];
  } else {
    *out++ = token::kBlockEnd;
  }
  return out;
}

// Memory for `count` tokens; out of memory is std::bad_alloc, as from the heap.
std::unique_ptr<uint16_t[]> TokenMemory(size_t count) {
  if (count > SIZE_MAX / sizeof(uint16_t)) throw std::bad_alloc();
  return std::make_unique_for_overwrite<uint16_t[]>(count);
}

}  // namespace

void CodedPlane::Start(int32_t blocks_across, int32_t blocks_down) {
  blocks_across_ = blocks_across;
  blocks_down_ = blocks_down;
  rows_ = 0;
  const size_t blocks = static_cast<size_t>(blocks_across) * static_cast<size_t>(blocks_down);
  dc_.clear();
  dc_.reserve(blocks);
  row_starts_.assign(static_cast<size_t>(blocks_down) + 1, 0);
  size_ = 0;
  // Room for about eight tokens a block, what a photograph's luminance takes at ordinary
  // qualities (about 7 at quality 75); more comes in doublings, each of which copies the
  // tokens into fresh memory.
  const size_t first_capacity = std::max<size_t>(8 * blocks, token::kBlockBound * blocks_across_);
  if (capacity_ < first_capacity || capacity_ > 4 * first_capacity) {
    tokens_.reset();
    tokens_ = TokenMemory(first_capacity);
    capacity_ = first_capacity;
  }
  ac_counts_.fill(0);
}

void CodedPlane::EnsureRoom(size_t n) {
  if (capacity_ - size_ >= n) return;
  const size_t capacity = std::max(size_ + n, 2 * capacity_);
  std::unique_ptr<uint16_t[]> grown = TokenMemory(capacity);
  if (size_ > 0) std::memcpy(grown.get(), tokens_.get(), size_ * sizeof(uint16_t));
  tokens_ = std::move(grown);
  capacity_ = capacity;
}

void CodedPlane::AppendRow(const int16_t* blocks, AcMasksFn ac_masks) {
  if (rows_ >= blocks_down_) throw Failure(FailureCode::kSubscriptOutOfRange);
  const auto across = static_cast<size_t>(blocks_across_);
  EnsureRoom(token::kBlockBound * across);
  row_starts_[static_cast<size_t>(rows_)] = size_;
  uint16_t* out = tokens() + size_;
  SymbolCounts counts[2] = {};
  // Masks for a few blocks at a time, from the blocks still in cache.
  constexpr size_t kChunk = 64;
  uint64_t masks[kChunk];
  for (size_t start = 0; start < across; start += kChunk) {
    const size_t n = std::min(kChunk, across - start);
    ac_masks(blocks + 64 * start, n, masks);
    for (size_t b = 0; b < n; ++b) {
      const int16_t* block = blocks + 64 * (start + b);
      dc_.push_back(block[0]);
      out = TokeniseBlock(block, masks[b], out, counts);
    }
  }
  size_ = static_cast<size_t>(out - tokens());
  ++rows_;
  row_starts_[static_cast<size_t>(rows_)] = size_;
  for (size_t s = 0; s < ac_counts_.size(); ++s) ac_counts_[s] += counts[0][s] + counts[1][s];
}

}  // namespace pictora::jpeg
