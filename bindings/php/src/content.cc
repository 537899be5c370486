/*
 * Converts tagged values from one automation type to another and carries them to and from the
 * component's own variants. ChangeType settles the cases without arithmetic first; the rest pass
 * through a Number, which is then range-checked and rounded into the target. The type tag decides
 * which field of a Content is meaningful, so each switch must read the field that its tag fills.
 * Component failures met while parsing strings are turned into ComError, and ConvertForPage adds
 * the wording scripts see.
 */
#include "content.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/failure.h"
#include "base/text.h"
#include "dates.h"
#include "errors.h"

namespace pictora::php {
namespace {

// Being noreturn, this and Overflow can end a branch of a value-returning function without a dummy
// return.
[[noreturn]] void Mismatch() { throw PlainError(hresult::kTypeMismatch); }
[[noreturn]] void Overflow() { throw PlainError(hresult::kOverflow); }

// The low bound is signed and the high bound unsigned, so one pair can describe both VT_I1 and
// VT_UI8.
struct Range {
  int64_t low;
  uint64_t high;
};

Range RangeOf(uint16_t type) {
  switch (type) {
    case vt::kI1:
      return {-128, 127};
    case vt::kUi1:
      return {0, 255};
    case vt::kI2:
      return {-32768, 32767};
    case vt::kUi2:
      return {0, 65535};
    case vt::kI4:
    case vt::kInt:
      return {INT32_MIN, INT32_MAX};
    case vt::kUi4:
    case vt::kUint:
      return {0, UINT32_MAX};
    case vt::kUi8:
      return {0, UINT64_MAX};
    // VT_I8 takes this branch, as does any type without a narrower range above.
    default:
      return {INT64_MIN, INT64_MAX};
  }
}

// The component's own failures of a coercion, as the automation codes.
template <class Work>
auto Coerced(Work&& work) {
  try {
    return work();
  } catch (const Failure& failure) {
    // Overflow keeps its own code; every other Failure becomes a type mismatch. A ComError is not
    // a Failure and passes through untouched.
    if (failure.number() == static_cast<int32_t>(FailureCode::kOverflow)) Overflow();
    Mismatch();
  }
}

// Tries an exact 64-bit integer first and falls back to the component's parsing as a double. Thus
// " 42 " gives the integer 42, while "1.5" stops at the point and gives a real.
Number StringNumber(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  int64_t whole = 0;
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
  const char* begin = t.data() + (!t.empty() && t.front() == '+');
  const auto [end, error] = std::from_chars(begin, t.data() + t.size(), whole);
  // The whole trimmed text must be consumed; trailing characters or a value beyond int64_t send it
  // to the fallback.
  if (error == std::errc() && end == t.data() + t.size() && begin != end) {
    return {false, whole, static_cast<double>(whole)};
  }
  const double value =
      Coerced([&] { return component::ToDouble(component::Variant::String(text)); });
  return {true, 0, value};
}

// A real rounded half to even into an integer type's range.
int64_t RoundInto(double value, uint16_t type) {
  // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  const double rounded = std::nearbyint(value);
  const Range range = RangeOf(type);
  // The negated test also rejects NaN. The upper bound is exclusive because INT64_MAX has no exact
  // double: it converts to 2^63, which must itself be refused for VT_I8. For VT_UI1, 255.4 rounds
  // to 255 and passes, while 255.5 rounds to 256 and overflows.
  if (!(rounded >= static_cast<double>(range.low) &&
        rounded < static_cast<double>(range.high) + 1.0)) {
    Overflow();
  }
  // Casting such a double straight to int64_t would be undefined, hence the step through uint64_t.
  if (rounded >= 9223372036854775808.0) {  // VT_UI8 past the signed range: keep the bits
    return static_cast<int64_t>(static_cast<uint64_t>(rounded));
  }
  return static_cast<int64_t>(rounded);
}

int64_t IntegerInto(const Number& n, uint16_t type) {
  if (n.real) return RoundInto(n.value, type);
  const Range range = RangeOf(type);
  // The high bound is compared only for positive values, since a negative one cast to unsigned
  // would look huge.
  if (n.integer < range.low || (n.integer > 0 && static_cast<uint64_t>(n.integer) > range.high)) {
    Overflow();
  }
  return n.integer;
}

std::string CurrencyText(int64_t units) {
  const bool negative = units < 0;
  // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN, which has no
  // positive int64_t counterpart.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : units;
  std::string text = std::to_string(magnitude / 10000);
  // Adding 10000 and dropping the first digit keeps leading zeros: 120500 units leave 500, which
  // becomes "10500", then "0500", then "05" after trimming, for "12.05" in all.
  std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return negative ? "-" + text : text;
}

std::string TextOfContent(const Content& v) {
  switch (v.type) {
    case vt::kEmpty:
      return {};
    case vt::kBstr:
      return v.text;
    case vt::kBool:
      return v.integer ? "-1" : "0";
    case vt::kR4:
      return component::ToString(component::Variant::Single(static_cast<float>(v.real)));
    case vt::kR8:
      return component::ToString(component::Variant::Double(v.real));
    case vt::kCy:
      return CurrencyText(v.integer);
    case vt::kDate:
      return FormatDate(v.real);
    case vt::kUi8:
      return std::to_string(static_cast<uint64_t>(v.integer));
    case vt::kBytes:
      return std::string(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size());
    default:
      // Null, objects, error codes and item arrays have no text and end in a mismatch.
      if (IsIntegerType(v.type)) return std::to_string(v.integer);
      Mismatch();
  }
}

Content ItemsAsBytes(const Content& v) {
  std::vector<uint8_t> bytes;
  bytes.reserve(v.items.size());
  for (const Content& item : v.items) {
    // Each item obeys the ordinary conversion rules, so an item of 256 fails the whole array with
    // an overflow and an empty item becomes 0.
    bytes.push_back(static_cast<uint8_t>(ChangeType(item, vt::kUi1).integer));
  }
  Content c = Content::Of(vt::kBytes);
  c.bytes = ByteArray(std::move(bytes));
  return c;
}

Content BytesAsItems(const Content& v) {
  Content c = Content::Of(vt::kVariants);
  for (size_t i = 0; i < v.bytes.size(); ++i) {
    c.items.push_back(Content::Integer(vt::kUi1, v.bytes.data()[i]));
  }
  return c;
}

}  // namespace

bool IsIntegerType(uint16_t type) {
  switch (type) {
    case vt::kI1:
    case vt::kUi1:
    case vt::kI2:
    case vt::kUi2:
    case vt::kI4:
    case vt::kUi4:
    case vt::kI8:
    case vt::kUi8:
    case vt::kInt:
    case vt::kUint:
      return true;
    default:
      return false;
  }
}

// VT_ARRAY alone is accepted because ChangeType reads it as an array of variants. VT_DECIMAL,
// VT_UNKNOWN and a bare VT_VARIANT are refused, as is any code carrying VT_BYREF.
bool IsSupportedType(uint16_t type) {
  switch (type) {
    case vt::kEmpty:
    case vt::kNull:
    case vt::kR4:
    case vt::kR8:
    case vt::kCy:
    case vt::kDate:
    case vt::kBstr:
    case vt::kDispatch:
    case vt::kError:
    case vt::kBool:
    case vt::kBytes:
    case vt::kVariants:
    case vt::kArray:
      return true;
    default:
      return IsIntegerType(type);
  }
}

Number NumberOf(const Content& v) {
  switch (v.type) {
    case vt::kEmpty:
      return {};
    case vt::kBool:
      return {false, v.integer, static_cast<double>(v.integer)};
    case vt::kR4:
    case vt::kR8:
    case vt::kDate:
      return {true, 0, v.real};
    case vt::kCy:
      // Units are ten-thousandths, so 12500 becomes 1.25.
      return {true, 0, static_cast<double>(v.integer) / 10000.0};
    case vt::kBstr:  // a string takes part in arithmetic as a double
      return {true, 0, StringNumber(v.text).value};
    case vt::kUi8:
      // A negative field here means a VT_UI8 above INT64_MAX, which only the real form can carry
      // with its true sign.
      if (v.integer < 0) return {true, 0, static_cast<double>(static_cast<uint64_t>(v.integer))};
      return {false, v.integer, static_cast<double>(v.integer)};
    default:
      if (IsIntegerType(v.type)) return {false, v.integer, static_cast<double>(v.integer)};
      Mismatch();
  }
}

// The order of the tests matters: the same-type return comes before the refusals, so an object can
// still be "converted" to VT_DISPATCH, and by the final switch only targets reachable through a
// number remain.
Content ChangeType(const Content& value, uint16_t type) {
  if (type == vt::kArray) type = vt::kVariants;
  if (!IsSupportedType(type)) throw PlainError(hresult::kBadVarType);
  if (type == value.type) return value;
  // These targets discard the old value, whatever it was.
  if (type == vt::kEmpty || type == vt::kNull) return Content::Of(type);
  if (type == vt::kBstr) return Content::Text(TextOfContent(value));
  if (type == vt::kBytes) {
    if (value.type == vt::kVariants) return ItemsAsBytes(value);
    if (value.type != vt::kBstr) Mismatch();
    Content c = Content::Of(vt::kBytes);
    c.bytes = ByteArray(reinterpret_cast<const uint8_t*>(value.text.data()), value.text.size());
    return c;
  }
  if (type == vt::kVariants) {
    if (value.type != vt::kBytes) Mismatch();
    return BytesAsItems(value);
  }
  if (type == vt::kDispatch) Mismatch();
  if (type == vt::kError) {
    // Signed and unsigned spellings of a code are both accepted and stored alike: -2147352571 and
    // 2147614725 both become 0x80020005.
    if (!IsIntegerType(value.type) || value.integer < INT32_MIN || value.integer > UINT32_MAX) {
      Mismatch();
    }
    return Content::Integer(vt::kError, static_cast<uint32_t>(value.integer));
  }
  // Strings take the component's own reading of Booleans instead of going through a number.
  if (type == vt::kBool && value.type == vt::kBstr) {
    return Content::Integer(vt::kBool, Coerced([&] {
                              return component::ToBoolean(component::Variant::String(value.text));
                            }));
  }
  // A whole number in a string converts exactly, past what a double holds.
  const Number n =
      value.type == vt::kBstr && IsIntegerType(type) ? StringNumber(value.text) : NumberOf(value);
  // For example, "9007199254740993" reaches VT_I8 intact, where a double would have turned it into
  // 9007199254740992.
  switch (type) {
    case vt::kBool:
      return Content::Integer(vt::kBool, n.value != 0 ? -1 : 0);
    case vt::kR4:
      // Infinities and NaN pass into the float; only finite values too large for it overflow.
      if (std::isfinite(n.value) && std::fabs(n.value) > FLT_MAX) Overflow();
      return Content::Real(vt::kR4, static_cast<float>(n.value));
    case vt::kR8:
      return Content::Real(vt::kR8, n.value);
    case vt::kDate:
      // Written as a negation so that NaN is refused too.
      if (!(n.value >= kMinDate && n.value <= kMaxDate)) Overflow();
      return Content::Real(vt::kDate, n.value);
    case vt::kCy: {
      const double units = n.value * 10000.0;
      // Checking against VT_I8 limits the scaled units, not the amount: 1.25 is stored as 12500.
      return Content::Integer(vt::kCy, RoundInto(units, vt::kI8));
    }
    default:
      return Content::Integer(type, IntegerInto(n, type));
  }
}

Content ConvertForPage(const Content& value, int64_t type) {
  try {
    // Checked before narrowing, since 65539 cut to 16 bits would pass as 3, VT_I4.
    if (type < 0 || type > UINT16_MAX) throw PlainError(hresult::kBadVarType);
    return ChangeType(value, static_cast<uint16_t>(type));
  } catch (const ComError& e) {
    // The original code is kept and only the message gains a prefix.
    throw ComError(e.code(), std::string("Variant type conversion failed: ") + e.what());
  }
}

component::Variant ToComponent(const Content& v) {
  using component::Variant;
  switch (v.type) {
    case vt::kEmpty:
    case vt::kNull:
      return {};
    case vt::kBool:
      return Variant::Bool(v.integer != 0);
    case vt::kR4:
      return Variant::Single(static_cast<float>(v.real));
    case vt::kR8:
    case vt::kDate:
      return Variant::Double(v.real);
    case vt::kCy:
      return Variant::Double(static_cast<double>(v.integer) / 10000.0);
    case vt::kBstr:
      return Variant::String(v.text);
    case vt::kDispatch:
      return Variant::Object(v.object);
    case vt::kBytes:
      return Variant::Bytes(v.bytes);
    default: {
      if (!IsIntegerType(v.type) && v.type != vt::kError) break;
      // NumberOf refuses VT_ERROR, so the code is relabelled as VT_I8 first. A code such as
      // 0x80020005 exceeds INT32_MAX and therefore leaves as a double.
      const Number n = NumberOf(IsIntegerType(v.type) ? v : Content::Integer(vt::kI8, v.integer));
      if (!n.real && n.integer >= INT32_MIN && n.integer <= INT32_MAX) {
        return Variant::Int32(static_cast<int32_t>(n.integer));
      }
      return Variant::Double(n.value);
    }
  }
  // Reached by arrays of variants, for which there is no component form here.
  throw Failure(FailureCode::kTypeMismatch);
}

Content FromComponent(const component::Variant& value) {
  const component::Variant& v = value.Deref();
  using component::VarType;
  switch (v.type()) {
    case VarType::kInt16:
      return Content::Integer(vt::kI2, v.int16());
    case VarType::kInt32:
      return Content::Integer(vt::kI4, v.int32());
    case VarType::kSingle:
      return Content::Real(vt::kR4, v.single());
    case VarType::kDouble:
      return Content::Real(vt::kR8, v.dbl());
    case VarType::kBool:
      return Content::Integer(vt::kBool, v.boolean() ? -1 : 0);
    case VarType::kString:
      return Content::Text(v.string());
    case VarType::kObject: {
      // A null object becomes an empty value, which upholds the rule that VT_DISPATCH never holds
      // null.
      if (!v.object()) return {};
      Content c = Content::Of(vt::kDispatch);
      c.object = v.object();
      return c;
    }
    case VarType::kBytes: {
      // An unallocated array becomes empty, whereas an allocated one of length zero stays a byte
      // array.
      if (!v.bytes().allocated()) return {};
      Content c = Content::Of(vt::kBytes);
      c.bytes = v.bytes();
      return c;
    }
    default:
      return {};
  }
}

}  // namespace pictora::php
