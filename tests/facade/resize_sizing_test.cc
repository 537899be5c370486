/*
 * Pins the canvas-size arithmetic with exact numbers, since a change in precision or rounding
 * shifts an output by a pixel. The two table tests of the sizing rules run one source size through
 * several types, where the type decides which of w and h count and whether they are sizes or
 * factors. Results that cannot be formed are checked by failure number through FailureNumberOf,
 * whereas an unknown type is an ordinary 0 x 0 result.
 */
#include "facade/resize_sizing.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "support/failure_number.h"

namespace pictora::facade {
namespace {

using testing::FailureNumberOf;

TEST(ResizeSizing, AspectRatioIsRoundedToSinglePrecision) {
  // Widening to double exposes the rounding: a quotient kept in double would be 1.3333333333333333
  // and fail here.
  EXPECT_EQ(static_cast<double>(AspectRatio(800, 600)), 1.3333333730697632);
  EXPECT_EQ(AspectRatio(3, 2), 1.5f);
  // A zero height has two outcomes: 11 for a nonzero width, 6 when both sides are zero.
  EXPECT_EQ(FailureNumberOf([] { AspectRatio(800, 0); }), 11);
  EXPECT_EQ(FailureNumberOf([] { AspectRatio(0, 0); }), 6);
}

// Type 0 rounds w and h themselves, halves to even: 100.5 gives 100 and 75.5 gives 76.
TEST(ResizeSizing, SpicRules) {
  struct Case {
    int32_t width, height;
    float w, h;
    int32_t type;
    CanvasSize expected;
  } cases[] = {
      {800, 600, 100, 0, 1, {100, 75}},  // 100 / ratio = 74.99999776
      {800, 600, 0, 75, 2, {100, 75}},   // 75 * ratio = 100.00000298
      {800, 600, 100.5f, 75.5f, 0, {100, 76}},
      {801, 601, 0.5f, 0.5f, 3, {400, 300}},  // 400.5 and 300.5 go to the even side
      {1, 2, 2.5f, 0, 1, {2, 5}},             // cy from w itself, not from the rounded cx
      {5, 5, 0.7f, 1, 3, {3, 5}},             // 0.7f is 0.69999998807907..., 5 times it < 3.5
      {800, 600, 100, 75, 4, {0, 0}},
      {800, 600, 100, 75, -1, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpicCanvasSize(c.width, c.height, c.w, c.h, c.type), c.expected)
        << c.width << "x" << c.height << " w=" << c.w << " h=" << c.h << " type=" << c.type;
  }
}

// Whole-number arguments need no rounding under type 0, and a negative one passes through: -7
// stays -7. Type 3 multiplies each side by its own factor, 800 * 2 by 600 * 3.
TEST(ResizeSizing, BinaryRules) {
  struct Case {
    int32_t width, height, w, h, type;
    CanvasSize expected;
  } cases[] = {
      {800, 600, 100, 0, 1, {100, 75}},  {800, 600, 0, 75, 2, {100, 75}},
      {3, 2, 0, 3, 2, {4, 3}},  // 4.5 goes to the even 4
      {3, 2, 0, 5, 2, {8, 5}},  // 7.5 goes to 8
      {800, 600, 2, 3, 3, {1600, 1800}}, {800, 600, -7, 9, 0, {-7, 9}},
      {800, 600, 2, 3, 5, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinaryCanvasSize(c.width, c.height, c.w, c.h, c.type), c.expected)
        << c.width << "x" << c.height << " w=" << c.w << " h=" << c.h << " type=" << c.type;
  }
}

TEST(ResizeSizing, OutOfRangeResultsAreOverflow) {
  // 800 * 3000000 is 2.4e9, above the int32_t maximum of 2147483647.
  EXPECT_EQ(FailureNumberOf([] { BinaryCanvasSize(800, 600, 3000000, 1, 3); }), 6);
  EXPECT_EQ(FailureNumberOf([] { SpicCanvasSize(800, 600, 3e9f, 1, 0); }), 6);
  EXPECT_EQ(FailureNumberOf([] { SpicCanvasSize(800, 600, 3e6f, 1, 3); }), 6);
  EXPECT_EQ(FailureNumberOf([] { SpicCanvasSize(800, 600, 1e30f, 0, 1); }), 6);
  // The ratio comes first: a zero height fails whatever the rule.
  EXPECT_EQ(FailureNumberOf([] { SpicCanvasSize(800, 0, 1, 1, 0); }), 11);
}

// At 45 degrees both sides are (800 + 600) * 0.70711 = 989.95, rounded to 990. A quarter turn in
// either direction swaps the sides and keeps them positive.
TEST(ResizeSizing, RotatedBounds) {
  struct Case {
    int32_t width, height, angle;
    CanvasSize expected;
  } cases[] = {
      {800, 600, 45, {990, 990}},  {800, 600, 90, {600, 800}}, {800, 600, 360, {800, 600}},
      {6, 8, 0, {6, 8}},           {6, 8, 90, {8, 6}},         {4, 3, 0, {4, 3}},
      {800, 600, -90, {600, 800}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RotatedBounds(c.width, c.height, c.angle), c.expected)
        << c.width << "x" << c.height << " at " << c.angle;
  }
}

}  // namespace
}  // namespace pictora::facade
