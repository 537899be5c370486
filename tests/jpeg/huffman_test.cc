// Huffman table construction, code derivation, the bit writer and the coding of a block.
#include <gtest/gtest.h>

#include "encode_helper.h"
#include "jpeg/bit_writer.h"
#include "jpeg/block_kernels.h"
#include "jpeg/coded_plane.h"
#include "jpeg/huffman_table.h"
#include "jpeg/scan_writer.h"

namespace pictora::jpeg {
namespace {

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
            (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xFF, 0x00, 0xFF, 0x00, 0xF0, 0xFF, 0x00}));
}

// One block through the coded plane and CodeBlock, as a save codes it.
std::vector<uint8_t> CodedRawBlock(const int16_t (&block)[64], int32_t& predictor,
                                   const HuffmanTable& dc, const HuffmanTable& ac) {
  CodedPlane plane;
  plane.Start(1, 1);
  plane.AppendRow(block, ScalarKernels().ac_masks);
  const CodingTable table = MakeCodingTable(dc, ac);
  return Written([&](BitWriter& w) { CodeBlock(w, plane.dc()[0], plane.RowTokens(0), predictor, table); });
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
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0b00111011, 0b11100001, 0b11100001, 0b11100001,
                                         0b11000010}));

  int16_t wide[64] = {};
  wide[0] = 5;
  wide[1] = -300;  // category 9: extra bits 011010011 go on past the token's own byte
  predictor = 5;
  bytes = CodedRawBlock(wide, predictor, dc, ac);
  // 0000 | 00001001 011010011 | 00000000 | padding 111
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0b00000000, 0b10010110, 0b10011000, 0b00000111}));
}

}  // namespace
}  // namespace pictora::jpeg
