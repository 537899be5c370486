// Every rounding and overflow rule of the project. A value that is not finite, or that
// does not fit the target integer, is the overflow failure 6; a division by zero is 11.
#pragma once

#include <cstdint>

namespace pictora {

// Nearest integer, ties to the even integer (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
int32_t RoundToInt32(double value);
int16_t RoundToInt16(double value);
// The same rounding into any range [low, high] (throws 6 outside it).
int64_t RoundToRange(double value, int64_t low, int64_t high);

// Rounds a double to the nearest single-precision value (what a store into a float does).
float ToSingle(double value);

// 32-bit signed arithmetic that fails with 6 on overflow.
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSub(int32_t a, int32_t b);
int32_t CheckedMul(int32_t a, int32_t b);
// A 64-bit value narrowed to 32 bits, failing with 6 when it does not fit.
int32_t CheckedNarrow(int64_t value);
// A 64-bit value clamped into the 32-bit range: for coordinates that need only stay past
// every bitmap edge, not be exact.
inline int32_t SaturateToInt32(int64_t value) {
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// Floating-point division that fails like a script host: x / 0 with x != 0 is 11, 0 / 0
// is 6 (the result would not be a number).
double CheckedDivide(double numerator, double denominator);

// The largest integer not above x, as a 32-bit integer (6 when it does not fit).
int32_t FloorToInt32(double value);

// Sizes in bytes: a * b (+ c) for allocations, failing with 6 when it passes `limit`.
uint64_t CheckedSize(uint64_t a, uint64_t b, uint64_t limit = UINT64_MAX);

// Bytes in one row of a bitmap of `width` pixels at `bits_per_pixel`, padded to 4 bytes.
// Returns 0 when the result would not fit 32 bits.
uint32_t PaddedRowBytes(uint32_t width, uint32_t bits_per_pixel);

// Round half up of numerator / denominator for non-negative integers (denominator > 0).
inline uint64_t DivideRoundHalfUp(uint64_t numerator, uint64_t denominator) {
  return (numerator + denominator / 2) / denominator;
}

// The same for a sum of products of 8-bit values over 255 (a blend, an ink times its
// paper), at most 255 * 255 * 2: 255 is odd, so the quotient is never halfway and this is
// round to nearest. 32-bit, for the loops over every pixel.
constexpr uint8_t RoundedDivideBy255(uint32_t numerator) {
  return static_cast<uint8_t>((numerator + 127) / 255);
}

// numerator / denominator rounded up (denominator > 0): how many blocks, or pixels of a
// reduced picture, cover a length.
constexpr uint32_t DivideRoundUp(uint32_t numerator, uint32_t denominator) {
  return static_cast<uint32_t>((uint64_t{numerator} + denominator - 1) / denominator);
}

}  // namespace pictora
