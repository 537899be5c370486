// Quality tables and divisors, sampling factors and the comment.
#include <gtest/gtest.h>

#include "encode_helper.h"
#include "jpeg/encoder_state.h"

namespace pictora::jpeg {
namespace {

using testing::FailureTextOf;

// Entries are stored in zig-zag order, so this is not the first row; n must be at most 64.
std::vector<int16_t> Prefix(const std::array<int16_t, 64>& t, size_t n) {
  return {t.begin(), t.begin() + n};
}

TEST(Quality, TablesAtPinnedQualities) {
  cJpeg encoder;
  const EncoderState& s = cJpegInternals::Of(encoder);
  EXPECT_EQ(encoder.Quality(), 75);
  // Scale 50 at quality 75: base 16 gives 16 * 50 + 50 = 850 -> 8.5, and the half rounds to the
  // even 8.
  EXPECT_EQ(Prefix(s.quant[0].entries, 16),
            (std::vector<int16_t>{8, 6, 6, 8, 6, 6, 8, 8, 7, 8, 10, 9, 8, 10, 12, 20}));
  EXPECT_EQ(Prefix(s.quant[1].entries, 16),
            (std::vector<int16_t>{9, 10, 10, 12, 11, 12, 24, 14, 14, 24, 50, 34, 28, 34, 50, 50}));

  encoder.SetQuality(50);
  // Scale 100 does not give back the base table: 16 becomes 16.5 -> 16, but 11 becomes 11.5 -> 12.
  EXPECT_EQ(Prefix(s.quant[0].entries, 12),
            (std::vector<int16_t>{16, 12, 12, 14, 12, 10, 16, 14, 14, 14, 18, 18}));
  EXPECT_EQ(Prefix(s.quant[1].entries, 7), (std::vector<int16_t>{18, 18, 18, 24, 22, 24, 48}));

  // Scale 312 (5000 / 16 = 312.5 rounds to even): 16 * 312 + 50 = 5042 -> 50.42 -> 50.
  encoder.SetQuality(16);
  EXPECT_EQ(Prefix(s.quant[0].entries, 3), (std::vector<int16_t>{50, 35, 38}));
  EXPECT_EQ(s.quant[1].entries[0], 54);  // 17 * 312 + 50 = 5354

  // Entries are held to 1..255. Quality 100 has scale 0, so 0.5 -> 0 is raised to 1; quality 1 has
  // scale 5000, so 16 gives 800 and is cut to 255.
  for (auto [quality, value] : {std::pair{100, 1}, std::pair{1, 255}}) {
    encoder.SetQuality(quality);
    for (int t = 0; t < 2; ++t) {
      for (int16_t e : s.quant[t].entries) ASSERT_EQ(e, value) << quality;
    }
  }
  for (int16_t e : s.quant[2].entries) EXPECT_EQ(e, 0);

  // A quality out of range is ignored, not clamped: the loop ended on 1, and 101 does not turn it
  // into 100.
  encoder.SetQuality(0);
  encoder.SetQuality(101);
  EXPECT_EQ(encoder.Quality(), 1);
}

TEST(Quality, DivisorsAreSinglePrecisionOfDoubleQuotient) {
  cJpeg encoder;
  const EncoderState& s = cJpegInternals::Of(encoder);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const int z = kZigZagPosition[8 * row + column];
      // The quotient is narrowed to float once, at the end; rounding any earlier could change the
      // last bit and so a quantised value.
      const double exact = kDctScale[row] * kDctScale[column] / s.quant[0].entries[z];
      EXPECT_EQ(s.quant[0].divisors[z], static_cast<float>(exact));
    }
  }
  // Zig-zag positions 0..5 are (0,0) (0,1) (1,0) (2,0) (1,1) (0,2).
  const int expected[] = {0, 1, 8, 16, 9, 2};
  for (int z = 0; z < 6; ++z) EXPECT_EQ(kNaturalOrder[z], expected[z]);
  QuantTable bad;
  bad.entries.fill(1);
  // One entry outside 1..255 refuses the whole table: 0 cannot be divided by, and 256 does not fit
  // a one-byte entry.
  bad.entries[7] = 0;
  EXPECT_EQ(FailureTextOf([&] { PrepareDivisors(bad); }), "1:Bad Quantization Table");
  bad.entries[7] = 256;
  EXPECT_EQ(FailureTextOf([&] { PrepareDivisors(bad); }), "1:Bad Quantization Table");
}

TEST(SamplingFrequencies, ComponentsAndRefusals) {
  cJpeg encoder;
  const EncoderState& s = cJpegInternals::Of(encoder);
  ASSERT_EQ(s.set.components.size(), 3u);
  EXPECT_EQ(s.set.max_h, 2);
  EXPECT_EQ(s.set.components[1].tq, 1);

  // Four zeros at the end select grey. A single component needs no subsampling, so its 2x2 is
  // stored as 1x1.
  encoder.SetSamplingFrequencies(2, 2, 0, 0, 0, 0);
  ASSERT_EQ(s.set.components.size(), 1u);
  EXPECT_EQ(s.set.components[0].h, 1);
  EXPECT_EQ(s.set.max_h, 1);
  EXPECT_EQ(s.set.max_v, 1);

  encoder.SetSamplingFrequencies(3, 1, 1, 2, 1, 1);
  // Factors run from 1 to 4, and zeros are accepted only for both chroma components together, with
  // the first component's factors still valid.
  const struct {
    int f[6];
  } refused[] = {{{2, 2, 1, 0, 0, 0}}, {{5, 1, 1, 1, 1, 1}},  {{1, 0, 0, 0, 0, 0}},
                 {{1, 1, 1, 1, 1, 5}}, {{1, 1, -1, 1, 1, 1}}, {{0, 1, 0, 0, 0, 0}}};
  for (const auto& c : refused) {
    EXPECT_EQ(FailureTextOf([&] {
                encoder.SetSamplingFrequencies(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]);
              }),
              "1:Invalid Sampling Value");
  }
  ASSERT_EQ(s.set.components.size(), 3u);  // the last good call stands
  EXPECT_EQ(s.set.max_h, 3);
  EXPECT_EQ(s.set.max_v, 2);
}

TEST(Comment, LengthLimitCountsCharacters) {
  cJpeg encoder;
  EXPECT_EQ(encoder.Comment(), "");
  std::string text;
  for (int i = 0; i < 65535; ++i) text += "\xC3\xA9";  // 65,535 characters, twice the bytes
  encoder.SetComment(text);
  EXPECT_EQ(encoder.Comment(), text);
  // Character 65,536 is refused and the earlier comment stays. This limit is looser than the one a
  // save applies to the segment length.
  EXPECT_EQ(FailureTextOf([&] { encoder.SetComment(text + "x"); }), "1:Illegal Comment Length");
  EXPECT_EQ(encoder.Comment(), text);
}

TEST(PlaneGeometry, SizesAndGrouping) {
  ComponentSet set = MakeComponents(2, 2, 1, 1, 1, 1);
  PlaneGeometry y = PlaneGeometryOf(set.components[0], 2, 2, 100, 75);
  PlaneGeometry c = PlaneGeometryOf(set.components[1], 2, 2, 100, 75);
  // Each component pads to whole 8x8 blocks of its own, not to the 16x16 unit: 100 -> 104 and 75
  // -> 80. Halved chroma rounds up first: 75 / 2 -> 38 -> 40.
  EXPECT_EQ((std::vector<int>{y.width, y.height, y.padded_width, y.padded_height}),
            (std::vector<int>{100, 75, 104, 80}));
  EXPECT_EQ((std::vector<int>{c.width, c.height, c.padded_width, c.padded_height}),
            (std::vector<int>{50, 38, 56, 40}));

  struct Case {
    int f[6];
    // First and last component index of each scan, both inclusive. Components join a scan while
    // their h * v products sum to at most 10: 3x3 with 1x1 makes 10 and fits, the next 1x1 would
    // make 11. A component over the limit, such as 4x4 = 16, goes alone.
    std::vector<std::pair<int, int>> groups;
  } cases[] = {
      {{2, 2, 1, 1, 1, 1}, {{0, 2}}},
      {{2, 2, 0, 0, 0, 0}, {{0, 0}}},
      {{4, 4, 1, 1, 1, 1}, {{0, 0}, {1, 2}}},
      {{3, 3, 1, 1, 1, 1}, {{0, 1}, {2, 2}}},
      {{4, 4, 4, 4, 4, 4}, {{0, 0}, {1, 1}, {2, 2}}},
      {{2, 2, 2, 2, 1, 1}, {{0, 2}}},
      {{2, 2, 2, 2, 2, 2}, {{0, 1}, {2, 2}}},
  };
  for (const Case& k : cases) {
    const ComponentSet cs = MakeComponents(k.f[0], k.f[1], k.f[2], k.f[3], k.f[4], k.f[5]);
    std::vector<std::pair<int, int>> got;
    for (const ScanGroup& g : GroupIntoScans(cs.components)) got.push_back({g.first, g.last});
    EXPECT_EQ(got, k.groups) << k.f[0] << k.f[1];
  }
}

}  // namespace
}  // namespace pictora::jpeg
