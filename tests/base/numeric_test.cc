/*
 * Pins rounding, checked integer arithmetic, division and row padding at the edges of their
 * ranges. Failures are compared by number, which FailureNumberOf takes from the callable it runs.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/failure.h"
#include "support/failure_number.h"

namespace pictora {
namespace {

using testing::FailureNumberOf;

TEST(RoundToInt32, RoundsHalfToEven) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {-0.5, 0},
               {-1.5, -2},
               {-2.5, -2},
               {74.99999776, 75},
               {100.00000298, 100},
               {400.5, 400},
               {300.5, 300},
               {2147483647.4, INT32_MAX},
               {-2147483648.4, INT32_MIN},
               {-2147483648.5, INT32_MIN}};
  // Ties go to the even neighbour, and the range applies to the rounded value: -2147483648.5 ties
  // to -2147483648, which still fits.
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
}

TEST(RoundToInt32, FailsWithOverflowOutsideRangeOrNotFinite) {
  // The tie 2147483647.5 goes to the even 2147483648, one past INT32_MAX.
  const double bad[] = {2147483647.5, -2147483648.6, 2.4e9, std::nan(""),
                        std::numeric_limits<double>::infinity()};
  for (double v : bad) EXPECT_EQ(FailureNumberOf([&] { RoundToInt32(v); }), 6) << v;
  EXPECT_EQ(FailureNumberOf([] { RoundToInt16(32767.5); }), 6);
  EXPECT_EQ(RoundToInt16(-32768.4), -32768);
}

TEST(CheckedArithmetic, OverflowIsFailureSix) {
  EXPECT_EQ(CheckedMul(800, 1800), 1440000);
  // The inner product, 6000000, fits a plain int; times 600 it is 3.6e9, which does not.
  EXPECT_EQ(FailureNumberOf([] { CheckedMul(600, 3000000 * 2); }), 6);
  EXPECT_EQ(FailureNumberOf([] { CheckedAdd(INT32_MAX, 1); }), 6);
  EXPECT_EQ(FailureNumberOf([] { CheckedSub(INT32_MIN, 1); }), 6);
  EXPECT_EQ(FailureNumberOf([] { CheckedNarrow(int64_t{1} << 31); }), 6);
}

TEST(CheckedDivide, ZeroDenominators) {
  // A nonzero numerator over zero gives 11, while zero over zero gives 6.
  EXPECT_EQ(FailureNumberOf([] { CheckedDivide(3, 0); }), 11);
  EXPECT_EQ(FailureNumberOf([] { CheckedDivide(0, 0); }), 6);
  EXPECT_DOUBLE_EQ(CheckedDivide(3, 2), 1.5);
}

TEST(PaddedRowBytes, PadsToFourBytes) {
  EXPECT_EQ(PaddedRowBytes(1, 24), 4u);
  // 5 pixels of 24 bits take 15 bytes, padded to 16.
  EXPECT_EQ(PaddedRowBytes(5, 24), 16u);
  EXPECT_EQ(PaddedRowBytes(33, 1), 8u);
  EXPECT_EQ(PaddedRowBytes(3, 4), 4u);
  // This row would need 17179869180 bytes, more than 32 bits hold, and the answer is 0 rather than
  // a failure.
  EXPECT_EQ(PaddedRowBytes(0xFFFFFFFFu, 32), 0u);
}

}  // namespace
}  // namespace pictora
