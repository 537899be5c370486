// Huffman table construction, code derivation, the bit writer, the coded plane and the
// coding of a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "encode_helper.h"
#include "jpeg/bit_writer.h"
#include "jpeg/block_kernels.h"
#include "jpeg/coded_plane.h"
#include "jpeg/huffman_table.h"
#include "jpeg/scan_writer.h"

namespace pictora::jpeg {
namespace {

using testing::FailureNumberOf;
using testing::FailureTextOf;

HuffmanTable Build(std::initializer_list<std::pair<int, int64_t>> counted, int max_symbol = 255) {
  SymbolCounts counts{};
  for (auto [symbol, n] : counted) counts[symbol] = n;
  HuffmanTable t;
  BuildOptimalTable(t, counts);
  for (int64_t c : counts) EXPECT_EQ(c, 0);
  DeriveHuffmanCodes(t, max_symbol);
  return t;
}

std::vector<int> Bits(const HuffmanTable& t) { return {t.bits.begin(), t.bits.end()}; }
std::vector<int> Values(const HuffmanTable& t) {
  return {t.values.begin(), t.values.begin() + t.value_count()};
}

TEST(BuildOptimalTable, TiesGiveTheLargerSymbolTheLongerCode) {
  HuffmanTable t = Build({{0, 1}, {1, 1}});
  EXPECT_EQ(Bits(t), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Values(t), (std::vector<int>{0, 1}));
  EXPECT_EQ(t.code_mask[0], 1);
  EXPECT_EQ(t.code[0], 0);
  EXPECT_EQ(t.code_mask[1], 2);
  EXPECT_EQ(t.code[1], 0b10);
  EXPECT_EQ(t.code[2], -1);
  EXPECT_EQ(t.code_mask[2], 0);

  t = Build({{3, 2}, {7, 2}, {9, 2}});
  EXPECT_EQ(t.bits[1], 3);
  EXPECT_EQ(Values(t), (std::vector<int>{3, 7, 9}));
  EXPECT_EQ((std::vector<int>{t.code[3], t.code[7], t.code[9]}), (std::vector<int>{0, 1, 2}));

  for (int64_t n : {1, 1000}) {
    t = Build({{0, n}});
    EXPECT_EQ(Values(t), (std::vector<int>{0}));
    EXPECT_EQ(t.length[0], 1);
    EXPECT_EQ(t.code[0], 0);
  }
}

TEST(BuildOptimalTable, LimitsCodesToSixteenBits) {
  SymbolCounts counts{};
  for (int s = 0; s < 20; ++s) counts[s] = int64_t{1} << s;
  HuffmanTable t;
  BuildOptimalTable(t, counts);
  DeriveHuffmanCodes(t, 255);
  EXPECT_EQ(Bits(t), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 7}));
  std::vector<int> values;
  for (int s = 19; s >= 0; --s) values.push_back(s);
  EXPECT_EQ(Values(t), values);
  EXPECT_EQ(t.length[19], 1);
  EXPECT_EQ(t.code[19], 0);
  EXPECT_EQ(t.length[7], 13);
  for (int s = 0; s <= 6; ++s) EXPECT_EQ(t.length[s], 16) << s;
  EXPECT_EQ(t.code[0], 0xFFFE);  // the all-ones code stays unused
}

TEST(DeriveHuffmanCodes, RefusesBadTables) {
  const char* bad = "1:Bad Huffman Table";
  HuffmanTable empty;
  EXPECT_EQ(FailureTextOf([&] { DeriveHuffmanCodes(empty, 255); }), bad);
  HuffmanTable t;
  t.bits[0] = 2;  // two 1-bit codes: the second is all ones
  t.values[0] = 0;
  t.values[1] = 1;
  EXPECT_EQ(FailureTextOf([&] { DeriveHuffmanCodes(t, 255); }), bad);
  t.bits[0] = 0;
  t.bits[1] = 2;
  t.values[1] = 0;  // a symbol twice
  EXPECT_EQ(FailureTextOf([&] { DeriveHuffmanCodes(t, 255); }), bad);
  t.values[1] = 12;  // above a DC table's largest symbol
  EXPECT_EQ(FailureTextOf([&] { DeriveHuffmanCodes(t, 11); }), bad);
  EXPECT_EQ(FailureTextOf([&] { DeriveHuffmanCodes(t, 255); }), "");
  t.bits.fill(0);
  t.bits[8] = 255;
  t.bits[9] = 2;  // 257 symbols
  EXPECT_EQ(FailureTextOf([&] { DeriveHuffmanCodes(t, 255); }), bad);
}

std::vector<uint8_t> Written(const std::function<void(BitWriter&)>& write) {
  OutputBuffer out(4);
  BitWriter writer(out);
  writer.ReserveBlock();
  write(writer);
  writer.Flush();
  return out.Take();
}

TEST(BitWriter, StuffsAndPadsWithOnes) {
  EXPECT_EQ(Written([](BitWriter& w) { w.Put(0xFF, 8); }), (std::vector<uint8_t>{0xFF, 0x00}));
  EXPECT_EQ(Written([](BitWriter& w) { w.Put(0b10110, 5); }), (std::vector<uint8_t>{0xB7}));
  EXPECT_EQ(Written([](BitWriter& w) { w.Put(0b1111, 4); }), (std::vector<uint8_t>{0xFF, 0x00}));
  EXPECT_EQ(Written([](BitWriter&) {}), (std::vector<uint8_t>{}));
  // Words through the fast path and the stuffing path alike.
  EXPECT_EQ(Written([](BitWriter& w) {
              w.Put(0x12345, 20);
              w.Put(0x6789A, 20);
              w.Put(0xFFFFF, 20);
              w.Put(0x0FF, 12);
            }),
            (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xFF, 0x00, 0xFF, 0x00, 0xF0, 0xFF,
                                  0x00}));
}

// One block through the coded plane and CodeBlock, as a save codes it.
std::vector<uint8_t> CodedRawBlock(const int16_t (&block)[64], int32_t& predictor,
                                   const HuffmanTable& dc, const HuffmanTable& ac) {
  CodedPlane plane;
  plane.Start(1, 1);
  plane.AppendRow(block, ScalarKernels().ac_masks);
  const CodingTable table = MakeCodingTable(dc, ac);
  return Written(
      [&](BitWriter& w) { CodeBlock(w, plane.dc()[0], plane.RowTokens(0), predictor, table); });
}

TEST(CodeBlock, DcDifferencesRunsAndEndOfBlock) {
  // A DC table where category s has the 4-bit code s, an AC table with 8-bit codes equal
  // to the symbol: the output shows exactly what was coded.
  HuffmanTable dc, ac;
  dc.bits[3] = 12;
  for (int s = 0; s < 12; ++s) dc.values[s] = static_cast<uint8_t>(s);
  DeriveHuffmanCodes(dc, 11);
  ac.bits[7] = 255;
  for (int s = 0; s < 255; ++s) ac.values[s] = static_cast<uint8_t>(s);
  DeriveHuffmanCodes(ac, 255);

  int16_t block[64] = {};
  block[0] = 7;
  int32_t predictor = 10;  // difference -3: category 2 (0010), extra bits 00
  block[18] = 1;           // 17 zeros: ZRL, then 0x11 and the extra bit 1, then EOB
  auto bytes = CodedRawBlock(block, predictor, dc, ac);
  // 0010 00 | 11110000 | 00010001 1 | 00000000 | one padding bit
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0b00100011, 0b11000000, 0b01000110, 0b00000001}));
  EXPECT_EQ(predictor, 7);

  int16_t five[64] = {};
  five[0] = 5;
  five[63] = -1;  // the last coefficient non-zero: no EOB
  predictor = 0;
  bytes = CodedRawBlock(five, predictor, dc, ac);
  // 0011 101 | 11110000 x3 | 11100001 (run 14, size 1) | extra bit 0: whole bytes
  EXPECT_EQ(bytes,
            (std::vector<uint8_t>{0b00111011, 0b11100001, 0b11100001, 0b11100001, 0b11000010}));

  int16_t wide[64] = {};
  wide[0] = 5;
  wide[1] = 300;  // category 9: extra bits 100101100, the first one past the token's byte
  predictor = 5;
  bytes = CodedRawBlock(wide, predictor, dc, ac);
  // 0000 | 00001001 100101100 | 00000000 | padding 111
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0b00000000, 0b10011001, 0b01100000, 0b00000111}));
}

// The bit writer and the block coder the plain way, one bit at a time, as reference.
class ReferenceBits {
 public:
  void Put(uint32_t value, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | ((value >> i) & 1));
      if (++filled_ == 8) EndByte();
    }
  }
  std::vector<uint8_t> Flushed() {
    while (filled_ != 0) Put(1, 1);
    return bytes_;
  }

 private:
  void EndByte() {
    bytes_.push_back(byte_);
    if (byte_ == 0xFF) bytes_.push_back(0);
    byte_ = 0;
    filled_ = 0;
  }
  std::vector<uint8_t> bytes_;
  uint8_t byte_ = 0;
  int32_t filled_ = 0;
};

void PutSymbol(ReferenceBits& bits, const HuffmanTable& table, int32_t symbol, int32_t value,
               int32_t category) {
  ASSERT_GT(table.length[symbol], 0) << symbol;
  bits.Put(static_cast<uint32_t>(table.code[symbol]), table.length[symbol]);
  bits.Put(ExtraBits(value) & ((1u << category) - 1), category);
}

// Codes a block from its coefficients; counts its symbols when `ac` and `dc` are null.
void ReferenceBlock(const int16_t* block, int32_t& predictor, ReferenceBits* bits,
                    const HuffmanTable* dc, const HuffmanTable* ac, SymbolCounts& dc_counts,
                    SymbolCounts& ac_counts) {
  const int32_t diff = block[0] - predictor;
  predictor = block[0];
  ++dc_counts[Category(diff)];
  if (bits != nullptr) PutSymbol(*bits, *dc, Category(diff), diff, Category(diff));
  int32_t run = 0;
  for (int32_t z = 1; z < 64; ++z) {
    if (block[z] == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16) {
      ++ac_counts[0xF0];
      if (bits != nullptr) PutSymbol(*bits, *ac, 0xF0, 0, 0);
    }
    const int32_t symbol = 16 * run + Category(block[z]);
    ++ac_counts[symbol];
    if (bits != nullptr) PutSymbol(*bits, *ac, symbol, block[z], Category(block[z]));
    run = 0;
  }
  if (run > 0) {
    ++ac_counts[0];
    if (bits != nullptr) PutSymbol(*bits, *ac, 0, 0, 0);
  }
}

// Blocks of every shape the coder must handle: sparse and dense, wide values (categories
// 9 to 11, whose extra bits take a second token), runs past 16 and 32, a non-zero last
// coefficient (no EOB), no AC at all, and all 63 AC coefficients wide.
std::vector<std::array<int16_t, 64>> AssortedBlocks(uint32_t seed) {
  std::mt19937 random(seed);
  auto uniform = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  std::vector<std::array<int16_t, 64>> blocks;
  for (int32_t kind = 0; kind < 6; ++kind) {
    for (int32_t n = 0; n < 10; ++n) {
      std::array<int16_t, 64> b{};
      b[0] = static_cast<int16_t>(uniform(-1024, 1023));
      const int32_t limit = kind == 2 ? 2047 : kind == 1 ? 1023 : 6;
      const int32_t density = kind == 0 ? 8 : kind == 1 ? 60 : kind == 2 ? 40 : 20;
      for (int32_t z = 1; z < 64; ++z) {
        if (uniform(0, 99) < density) b[z] = static_cast<int16_t>(uniform(-limit, limit));
      }
      if (kind == 3) std::fill(b.begin() + 1, b.begin() + 40, int16_t{0});  // runs past 32
      if (kind == 4) b[63] = static_cast<int16_t>(uniform(1, 300) * (n % 2 ? 1 : -1));
      if (kind == 5 && n < 3) std::fill(b.begin() + 1, b.end(), int16_t{0});
      if (kind == 5 && n == 3) {
        for (int32_t z = 1; z < 64; ++z) b[z] = static_cast<int16_t>(z % 2 ? 300 + z : -700 - z);
      }
      blocks.push_back(b);
    }
  }
  std::shuffle(blocks.begin(), blocks.end(), random);
  return blocks;
}

TEST(CodedPlane, CodesEveryBlockAsItsCoefficientsDo) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const auto blocks = AssortedBlocks(seed);
    const int32_t across = 12;
    const auto down = static_cast<int32_t>(blocks.size()) / across;
    std::vector<int16_t> rows;
    for (const auto& b : blocks) rows.insert(rows.end(), b.begin(), b.end());

    CodedPlane plane;
    plane.Start(across, down);
    for (int32_t r = 0; r < down; ++r) {
      EXPECT_FALSE(plane.complete());
      plane.AppendRow(rows.data() + size_t(r) * across * 64, SelectedKernels().ac_masks);
    }
    EXPECT_TRUE(plane.complete());
    EXPECT_EQ(FailureNumberOf([&] { plane.AppendRow(rows.data(), SelectedKernels().ac_masks); }),
              9);
    EXPECT_LE(plane.token_count(), token::kBlockBound * blocks.size());

    // Symbols counted the plain way, tables from them, and the blocks coded the plain way.
    SymbolCounts dc_counts{}, ac_counts{};
    int32_t predictor = 0;
    for (const auto& b : blocks)
      ReferenceBlock(b.data(), predictor, nullptr, nullptr, nullptr, dc_counts, ac_counts);
    for (int32_t symbol = 0; symbol < 256; ++symbol) {
      EXPECT_EQ(plane.ac_counts()[symbol], ac_counts[symbol])
          << "seed " << seed << " symbol " << symbol;
    }
    HuffmanTable dc, ac;
    BuildOptimalTable(dc, dc_counts);
    DeriveHuffmanCodes(dc, 11);
    BuildOptimalTable(ac, ac_counts);
    DeriveHuffmanCodes(ac, 255);
    ReferenceBits reference;
    predictor = 0;
    for (const auto& b : blocks)
      ReferenceBlock(b.data(), predictor, &reference, &dc, &ac, dc_counts, ac_counts);

    const CodingTable table = MakeCodingTable(dc, ac);
    predictor = 0;
    const auto coded = Written([&](BitWriter& w) {
      const uint16_t* tokens = plane.RowTokens(0);
      for (size_t b = 0; b < blocks.size(); ++b) {
        if (b % across == 0) {
          EXPECT_EQ(tokens, plane.RowTokens(int32_t(b / across))) << b;
        }
        EXPECT_EQ(plane.dc()[b], blocks[b][0]);
        tokens = CodeBlock(w, plane.dc()[b], tokens, predictor, table);
      }
    });
    EXPECT_EQ(coded, reference.Flushed()) << "seed " << seed;
  }
}

TEST(BitWriter, MatchesOneBitAtATime) {
  // Runs of 1-bits make 0xFF bytes at every place in a word, to be stuffed.
  for (uint32_t seed : {7u, 8u, 9u, 10u}) {
    std::mt19937 random(seed);
    ReferenceBits reference;
    const auto bytes = Written([&](BitWriter& w) {
      for (int32_t i = 0; i < 3000; ++i) {
        if (i % 64 == 0) w.ReserveBlock();
        const auto count = static_cast<int32_t>(random() % 32) + 1;
        const uint32_t mask = count == 32 ? ~0u : (1u << count) - 1;
        const uint32_t value = (random() % 3 == 0 ? ~0u : static_cast<uint32_t>(random())) & mask;
        w.Put(value, count);
        reference.Put(value, count);
      }
    });
    EXPECT_EQ(bytes, reference.Flushed()) << seed;
  }
}

}  // namespace
}  // namespace pictora::jpeg
