// Arithmetic, logic and comparison on variants, as the automation library computes them
// for the variant_* functions: a null operand gives null; integers stay integers (VT_I4,
// or VT_I8 past 32 bits) unless a real takes part or a result overflows (then VT_R8);
// strings take part as the numbers they spell, except that two strings add by joining.
// Failures are ComError: DISP_E_TYPEMISMATCH, DISP_E_DIVBYZERO, DISP_E_OVERFLOW.
#pragma once

#include <cstdint>
#include <optional>

#include "content.h"

namespace pictora::php {

enum class BinaryOp {
  kAdd,
  kCat,
  kSub,
  kMul,
  kAnd,
  kDiv,
  kEqv,
  kIdiv,
  kImp,
  kMod,
  kOr,
  kPow,
  kXor
};
enum class UnaryOp { kAbs, kFix, kInt, kNeg, kNot };

Content Binary(BinaryOp op, const Content& left, const Content& right);
Content Unary(UnaryOp op, const Content& value);
// Rounded half to even to `decimals` places; nullopt when it cannot be.
std::optional<Content> Round(const Content& value, int64_t decimals);
// VARCMP_LT (0), VARCMP_EQ (1), VARCMP_GT (2) or VARCMP_NULL (3); `ignore_case`
// (NORM_IGNORECASE) compares strings without regard to ASCII case.
int Compare(const Content& left, const Content& right, bool ignore_case);

}  // namespace pictora::php
