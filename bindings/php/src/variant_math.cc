/*
 * Computes operators, rounding and comparison on Content values and keeps nothing between calls.
 * Nulls are settled before any number is read, then text where joining or text order applies; what
 * remains becomes a Number through NumberOf, either integer or real. WholeOf brings reals to whole
 * numbers for logic, whole division and remainder, and IntegerResult picks the width of integer
 * results. Failures leave Binary, Unary and Compare as exceptions, while Round turns a ComError
 * into an empty optional.
 */
#include "variant_math.h"

#include <cmath>

#include "base/text.h"
#include "errors.h"

namespace pictora::php {
namespace {

bool IsNull(const Content& c) { return c.type == vt::kNull; }

// Picks the type by the value, not by the operands: 2147483647 stays VT_I4 and 2147483648 becomes
// VT_I8.
Content IntegerResult(int64_t value) {
  const bool small = value >= INT32_MIN && value <= INT32_MAX;
  return Content::Integer(small ? vt::kI4 : vt::kI8, value);
}

// The operand as a whole number, reals rounded half to even.
int64_t WholeOf(const Number& n) {
  if (!n.real) return n.integer;
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(n.value);
  // The upper bound is excluded because 2 to the 63rd is a double but no int64_t, and casting it
  // would be undefined. The negated form also catches NaN, which fails both comparisons.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
    throw PlainError(hresult::kOverflow);
  }
  return static_cast<int64_t>(r);
}

// +, - and * on integers, widened to a real when the result leaves 64 bits.
Content IntegerArithmetic(BinaryOp op, int64_t a, int64_t b) {
  int64_t result = 0;
  bool overflow = false;
  switch (op) {
    case BinaryOp::kAdd:
      overflow = __builtin_add_overflow(a, b, &result);
      break;
    case BinaryOp::kSub:
      overflow = __builtin_sub_overflow(a, b, &result);
      break;
    // Multiplication is the default here and in Binary, so an operator added without a case of its
    // own would multiply.
    default:
      overflow = __builtin_mul_overflow(a, b, &result);
      break;
  }
  if (!overflow) return IntegerResult(result);
  const double x = static_cast<double>(a), y = static_cast<double>(b);
  return Content::Real(vt::kR8, op == BinaryOp::kAdd   ? x + y
                                : op == BinaryOp::kSub ? x - y
                                                       : x * y);
}

Content Logic(BinaryOp op, const Content& left, const Content& right) {
  const int64_t a = WholeOf(NumberOf(left)), b = WholeOf(NumberOf(right));
  int64_t r = 0;
  switch (op) {
    case BinaryOp::kAnd:
      r = a & b;
      break;
    case BinaryOp::kOr:
      r = a | b;
      break;
    case BinaryOp::kXor:
      r = a ^ b;
      break;
    case BinaryOp::kEqv:
      // Sets the bits in which both agree: 5 and 3 differ in 6, which gives -7.
      r = ~(a ^ b);
      break;
    default:  // kImp
      r = ~a | b;
      break;
  }
  // Two Booleans give a Boolean, with true stored as -1, all bits set. A Boolean with a number
  // gives an integer.
  if (left.type == vt::kBool && right.type == vt::kBool)
    return Content::Integer(vt::kBool, r ? -1 : 0);
  return IntegerResult(r);
}

}  // namespace

Content Binary(BinaryOp op, const Content& left, const Content& right) {
  // Joining comes before the general null rule because a single null counts as empty text here;
  // two nulls give null.
  if (op == BinaryOp::kCat) {
    if (IsNull(left) && IsNull(right)) return Content::Of(vt::kNull);
    const auto text = [](const Content& c) {
      return IsNull(c) ? std::string() : ChangeType(c, vt::kBstr).text;
    };
    return Content::Text(text(left) + text(right));
  }
  if (IsNull(left) || IsNull(right)) return Content::Of(vt::kNull);
  // Needs both sides to be strings: "1" and "2" give "12", while "1" and the number 2 go on to be
  // added as numbers.
  if (op == BinaryOp::kAdd && left.type == vt::kBstr && right.type == vt::kBstr) {
    return Content::Text(left.text + right.text);
  }
  switch (op) {
    case BinaryOp::kAnd:
    case BinaryOp::kOr:
    case BinaryOp::kXor:
    case BinaryOp::kEqv:
    case BinaryOp::kImp:
      // Logic gets the contents, not their numbers, since it needs the types to tell Booleans
      // apart.
      return Logic(op, left, right);
    default:
      break;
  }
  const Number a = NumberOf(left), b = NumberOf(right);
  switch (op) {
    case BinaryOp::kDiv:
      // Division and power read the value field even for integers, so NumberOf has to fill it in
      // both cases.
      if (b.value == 0) throw PlainError(hresult::kDivByZero);
      return Content::Real(vt::kR8, a.value / b.value);
    case BinaryOp::kPow:
      return Content::Real(vt::kR8, std::pow(a.value, b.value));
    case BinaryOp::kIdiv:
    case BinaryOp::kMod: {
      // Rounding comes before the zero test, so a divisor of 0.4 counts as zero and raises the
      // division error.
      const int64_t x = WholeOf(a), y = WholeOf(b);
      if (y == 0) throw PlainError(hresult::kDivByZero);
      if (y == -1) return IntegerResult(op == BinaryOp::kMod ? 0 : 0 - x);
      // Both cut toward zero: -7 and 2 give -3, remainder -1.
      return IntegerResult(op == BinaryOp::kIdiv ? x / y : x % y);
    }
    default:
      if (a.real || b.real) {
        const double r = op == BinaryOp::kAdd   ? a.value + b.value
                         : op == BinaryOp::kSub ? a.value - b.value
                                                : a.value * b.value;
        return Content::Real(vt::kR8, r);
      }
      return IntegerArithmetic(op, a.integer, b.integer);
  }
}

Content Unary(UnaryOp op, const Content& value) {
  if (IsNull(value)) return Content::Of(vt::kNull);
  if (op == UnaryOp::kNot) {
    const int64_t r = ~WholeOf(NumberOf(value));
    if (value.type == vt::kBool) return Content::Integer(vt::kBool, r ? -1 : 0);
    return IntegerResult(r);
  }
  const Number n = NumberOf(value);
  if (n.real) {
    switch (op) {
      case UnaryOp::kAbs:
        return Content::Real(vt::kR8, std::fabs(n.value));
      // Fix cuts toward zero and Int goes down: -2.5 gives -2 and -3.
      case UnaryOp::kFix:
        return Content::Real(vt::kR8, std::trunc(n.value));
      case UnaryOp::kInt:
        return Content::Real(vt::kR8, std::floor(n.value));
      default:
        return Content::Real(vt::kR8, -n.value);
    }
  }
  if (op == UnaryOp::kFix || op == UnaryOp::kInt) return IntegerResult(n.integer);
  if (op == UnaryOp::kAbs && n.integer >= 0) return IntegerResult(n.integer);
  // Here abs has a negative integer left, so it negates just as neg does. The lowest 64-bit
  // integer has no positive counterpart and becomes a real.
  if (n.integer == INT64_MIN) return Content::Real(vt::kR8, -n.value);
  return IntegerResult(-n.integer);
}

std::optional<Content> Round(const Content& value, int64_t decimals) {
  // Checked before the null test, so null with 16 decimals gives nullopt and not a null content.
  if (decimals < 0 || decimals > 15) return std::nullopt;
  try {
    if (IsNull(value)) return Content::Of(vt::kNull);
    const Number n = NumberOf(value);
    if (!n.real) return IntegerResult(n.integer);
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    // 0.125 to 2 places scales to 12.5, rounds to 12 and gives 0.12.
    return Content::Real(vt::kR8, std::nearbyint(n.value * scale) / scale);
  } catch (const ComError&) {
    return std::nullopt;
  }
}

int Compare(const Content& left, const Content& right, bool ignore_case) {
  if (IsNull(left) || IsNull(right)) return 3;
  const bool left_text = left.type == vt::kBstr, right_text = right.type == vt::kBstr;
  if (left_text && right_text) {
    const std::string a = ignore_case ? AsciiLower(left.text) : left.text;
    const std::string b = ignore_case ? AsciiLower(right.text) : right.text;
    // Compares byte by byte, so "B" comes before "a" unless case is ignored.
    const int c = a.compare(b);
    return c < 0 ? 0 : c == 0 ? 1 : 2;
  }
  // A number is less than any string.
  if (left_text) return 2;
  if (right_text) return 0;
  const Number a = NumberOf(left), b = NumberOf(right);
  // Two integers are compared as such, because large neighbours can become the same double.
  if (!a.real && !b.real) return a.integer < b.integer ? 0 : a.integer == b.integer ? 1 : 2;
  return a.value < b.value ? 0 : a.value == b.value ? 1 : 2;
}

}  // namespace pictora::php
