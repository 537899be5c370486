// The 1/8 decoder's wide Huffman lookups against its bit-by-bit decode (the walk libjpeg
// does): for every pattern of lookup bits, what an entry covers is what decoding the same
// bits code by code finds.
#include "platform/picture/jpeg_huffman_lookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictora::picture {
namespace {

int StepOf(int symbol) {
  return (symbol & 15) != 0 ? (symbol >> 4) + 1 : symbol >> 4 == 15 ? 16 : 64;
}

struct Table {
  const char* name;
  std::vector<uint8_t> counts;   // codes of length 1, 2, ... (the rest 0)
  std::vector<uint8_t> symbols;  // the rest are symbol 0x01 + i
};

TEST(HuffmanLookup, EntriesCoverWhatTheCodeByCodeDecodeFinds) {
  const Table tables[] = {
      // libjpeg's standard luminance AC table
      {"standard luma AC",
       {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
       {0x01, 0x02, 0x03, 0x00, 0x04, 0x11}},
      // sixteen zeros in one bit: a lookup holds thirteen of them
      {"one-bit run of zeros",
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       {0xF0, 0x00, 0x01, 0x21, 0x0A}},
      // codes that leave most patterns unassigned
      {"incomplete", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {0x00, 0x3F, 0x15, 0xF0}},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    uint8_t bits[17] = {}, values[256] = {};
    for (size_t l = 0; l < t.counts.size(); ++l) bits[l + 1] = t.counts[l];
    for (int i = 0; i < 256; ++i)
      values[i] =
          i < static_cast<int>(t.symbols.size()) ? t.symbols[i] : static_cast<uint8_t>(0x01 + i);
    HuffmanLookup lookup;
    ASSERT_TRUE(lookup.Build(bits, values, false));
    lookup.NeedSkipLookup();
    lookup.NeedValueLookup();
    constexpr int kWidth = HuffmanLookup::kAcSkipBits;
    for (uint32_t next = 0; next < (1u << kWidth); ++next) {
      const uint32_t entry = lookup.SkipEntries()[next];
      // The codes in these bits one at a time: lengths with extra bits, and steps.
      int used = 0, before = 0, steps = 0, first_length = 0, first_step = 0;
      bool covered = false;
      for (int n = 0; used < kWidth; ++n) {
        int length;
        const int symbol =
            lookup.Slow((next << used & ((1u << kWidth) - 1)) << (16 - kWidth), &length);
        if (symbol < 0 || length > kWidth - used) break;
        const int whole = length + (symbol & 15);
        if (n == 0) first_length = whole, first_step = StepOf(symbol);
        if (whole > kWidth - used) break;
        used += whole, before = steps, steps += StepOf(symbol);
        covered = covered || (HuffmanLookup::AllLength(entry) == used &&
                              HuffmanLookup::AllSteps(entry) == steps &&
                              HuffmanLookup::StepsBeforeLast(entry) == before);
        if (StepOf(symbol) == 64) break;
      }
      if (first_length == 0) {
        EXPECT_EQ(entry, 0u) << next;  // a code longer than the lookup, or none
        continue;
      }
      ASSERT_NE(entry, 0u) << next;
      EXPECT_EQ(HuffmanLookup::FirstLength(entry), first_length) << next;
      EXPECT_EQ(HuffmanLookup::FirstStep(entry), first_step) << next;
      // All of it is a run of whole codes from the front (or the first alone when its
      // extra bits reach past), and never more than a block can hold before its last.
      if (first_length <= kWidth) {
        EXPECT_TRUE(covered) << next;
      }
      EXPECT_LT(HuffmanLookup::StepsBeforeLast(entry), 64) << next;
    }
    // The value lookup agrees on each code's length and step.
    for (uint32_t next = 0; next < (1u << HuffmanLookup::kAcValueBits); ++next) {
      const uint32_t entry = lookup.ValueEntry(next);
      int length;
      const int symbol = lookup.Slow(next << (16 - HuffmanLookup::kAcValueBits), &length);
      if (symbol < 0 || length > HuffmanLookup::kAcValueBits) {
        EXPECT_EQ(entry, 0u) << next;
        continue;
      }
      const bool pending = (entry & HuffmanLookup::kExtraPending) != 0;
      EXPECT_EQ(HuffmanLookup::Length(entry), pending ? length : length + (symbol & 15)) << next;
      EXPECT_EQ(HuffmanLookup::Step(entry), StepOf(symbol)) << next;
    }
  }
}

}  // namespace
}  // namespace pictora::picture
