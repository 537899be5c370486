// A component's quantised blocks kept in the form the scans code them: per block its DC
// value, and its AC symbols (run/size, ZRL, EOB) with their extra bits, as 16-bit tokens.
// Made block row by block row right after the transform, while the row is in cache, with
// the AC symbol counts of the Huffman tables; the scans then code from it without looking
// at a coefficient again. At ordinary qualities a block takes a dozen bytes instead of 128.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "jpeg/block_kernels.h"
#include "jpeg/huffman_table.h"
#include "jpeg/value_category.h"

namespace pictora::jpeg {

// Token layout: the low byte is the AC symbol, the high byte the low 8 extra bits of its
// value. A symbol of category 9 or more is followed by one more token holding the rest of
// its extra bits. Every block's tokens end with EOB, or with kBlockEnd when its last
// coefficient is non-zero: a symbol no block uses, coded as nothing.
namespace token {
inline constexpr uint16_t kEndOfBlock = 0x00;
inline constexpr uint16_t kZeroRun = 0xF0;
inline constexpr uint16_t kBlockEnd = 0x10;
inline constexpr int32_t kInlineExtraBits = 8;
// Whether a token ends its block (EOB or kBlockEnd): the only symbols of category 0 with
// a run of 0 or 1.
inline bool EndsBlock(uint32_t t) { return (t & 0xEF) == 0; }
// Whether the token's extra bits go on in the next token.
inline bool HasMoreExtraBits(uint32_t t) { return (t & 0x0F) > kInlineExtraBits; }
// The most tokens one block can take: 63 values of category 9 or more, then kBlockEnd.
inline constexpr size_t kBlockBound = 2 * 63 + 1;
}  // namespace token

class CodedPlane {
 public:
  // Empties the plane and sizes it for blocks_across x blocks_down blocks.
  void Start(int32_t blocks_across, int32_t blocks_down);
  // Appends the next block row: blocks_across() blocks of 64 coefficients in zig-zag order.
  // `ac_masks` finds their non-zero AC coefficients.
  void AppendRow(const int16_t* blocks, AcMasksFn ac_masks);

  int32_t blocks_across() const { return blocks_across_; }
  int32_t blocks_down() const { return blocks_down_; }
  size_t block_count() const { return dc_.size(); }
  // Whether every block row has been appended.
  bool complete() const { return rows_ == blocks_down_ && blocks_down_ > 0; }

  // The DC value of every block, in raster order.
  const std::vector<int16_t>& dc() const { return dc_; }
  // The AC symbols of all blocks, EOBs and ZRLs included.
  const SymbolCounts& ac_counts() const { return ac_counts_; }
  // The tokens of block row `row` and those of the rows after it.
  const uint16_t* RowTokens(int32_t row) const {
    return tokens() + row_starts_[static_cast<size_t>(row)];
  }
  // Tokens in use and allocated, for measuring.
  size_t token_count() const { return size_; }
  size_t token_capacity() const { return capacity_; }

 private:
  void EnsureRoom(size_t n);

  int32_t blocks_across_ = 0;
  int32_t blocks_down_ = 0;
  int32_t rows_ = 0;
  std::vector<int16_t> dc_;
  std::vector<size_t> row_starts_;  // token index where each block row begins
  // The tokens' memory is in ordinary pages, not huge ones: a huge page counts whole
  // once touched, and a plane's tokens rarely end near a huge page's end (a luminance
  // plane of 2.6 MB would hold 4 MB). Not cleared: tokens are written before they are read.
  uint16_t* tokens() const { return tokens_.get(); }
  std::unique_ptr<uint16_t[]> tokens_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  SymbolCounts ac_counts_{};
};

}  // namespace pictora::jpeg
