/*
 * Turns every result that does not fit into a thrown failure instead of a wrapped or undefined
 * value. The rounding functions share RoundToRange, and the failures of number 6 all leave through
 * Overflow. PaddedRowBytes is the exception: it reports by returning 0.
 */
#include "base/numeric.h"

#include <cmath>
#include <limits>

#include "base/failure.h"

namespace pictora {
namespace {

[[noreturn]] void Overflow() { throw Failure(FailureCode::kOverflow); }

}  // namespace

int64_t RoundToRange(double value, int64_t low, int64_t high) {
  // NaN has to be refused here, because both range comparisons below are false for it and it would
  // reach the cast.
  if (!std::isfinite(value)) Overflow();
  // nearbyint honours the current rounding mode, which is round-to-nearest-even unless
  // someone changed it; the project never does.
  const double rounded = std::nearbyint(value);
  // The range is tested after rounding: for 16 bits, 32767.4 becomes 32767 and fits, while 32767.5
  // becomes 32768 and fails.
  if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high)) Overflow();
  return static_cast<int64_t>(rounded);
}

int32_t RoundToInt32(double value) {
  return static_cast<int32_t>(RoundToRange(value, INT32_MIN, INT32_MAX));
}

int16_t RoundToInt16(double value) {
  return static_cast<int16_t>(RoundToRange(value, INT16_MIN, INT16_MAX));
}

float ToSingle(double value) { return static_cast<float>(value); }

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) Overflow();
  return r;
}

int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) Overflow();
  return r;
}

int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) Overflow();
  return r;
}

int32_t CheckedNarrow(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) Overflow();
  return static_cast<int32_t>(value);
}

double CheckedDivide(double numerator, double denominator) {
  // Negative zero compares equal to 0.0 and is caught too. So 5 / 0 fails with 11, while 0 / 0 and
  // NaN / 0 fail with 6.
  if (denominator == 0.0) {
    if (numerator == 0.0 || std::isnan(numerator)) Overflow();
    throw Failure(FailureCode::kDivisionByZero);
  }
  return numerator / denominator;
}

int32_t FloorToInt32(double value) {
  if (!std::isfinite(value)) Overflow();
  const double f = std::floor(value);
  // Testing the floor rather than the value lets 2147483647.5 through as 2147483647, while
  // -2147483648.5 floors to one below the minimum and fails.
  if (f < static_cast<double>(INT32_MIN) || f > static_cast<double>(INT32_MAX)) Overflow();
  return static_cast<int32_t>(f);
}

uint64_t CheckedSize(uint64_t a, uint64_t b, uint64_t limit) {
  uint64_t r;
  // After an overflow r holds only the wrapped product, so the limit is compared only when the
  // multiplication was exact.
  if (__builtin_mul_overflow(a, b, &r) || r > limit) Overflow();
  return r;
}

uint32_t PaddedRowBytes(uint32_t width, uint32_t bits_per_pixel) {
  // The product is formed in 64 bits so that it cannot wrap. Five pixels at 24 bits are 120 bits,
  // which round up to four 32-bit words, or 16 bytes.
  const uint64_t bits = static_cast<uint64_t>(width) * bits_per_pixel;
  const uint64_t bytes = ((bits + 31) / 32) * 4;
  return bytes > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(bytes);
}

}  // namespace pictora
