/*
 * Turns any variant into the type a parameter asks for. Each conversion first follows references
 * with Deref; the numeric ones then meet in NumericValue, which yields a double that is rounded or
 * range-checked for the target, so a string such as "2.5" takes the same path as a stored number.
 * Strings are read by ParseNumber, and numbers are printed by FormatNumber. CoerceTo picks the
 * conversion from a type known only at run time. Nothing here keeps state; failures leave as
 * exceptions, never as a special return value.
 */
#include "component/coerce.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/failure.h"
#include "base/numeric.h"
#include "base/text.h"

namespace pictora::component {
namespace {

[[noreturn]] void TypeMismatch() { throw Failure(FailureCode::kTypeMismatch); }

// Cuts blanks at both ends: " 12\t" gives "12". The result is a view into the caller's text, so it
// must not outlive it. A text of blanks alone returns early, because substr would throw on npos.
std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// "&H1F" and "&O17", as script hosts write hexadecimal and octal literals.
std::optional<double> ParseRadixLiteral(std::string_view text) {
  // At least three characters are needed, so a bare "&H" without digits is no literal.
  if (text.size() < 3 || text[0] != '&') return std::nullopt;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "&h1f" reads like "&H1F";
  // both give 31, and "&O17" gives 15.
  const char radix_letter = static_cast<char>(text[1] | 0x20);
  const int radix = radix_letter == 'h' ? 16 : radix_letter == 'o' ? 8 : 0;
  if (radix == 0) return std::nullopt;
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + 2, end, value, radix);
  // The digits must reach the end of the text: "&O18" stops at the 8 and is refused.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return static_cast<double>(value);
}

// A numeric string as a script host reads one: optional blanks around an optional sign
// and a decimal number with optional fraction and exponent. Nothing else is a number.
std::optional<double> ParseNumber(std::string_view text) {
  text = Trim(text);
  // Radix literals are tried before the sign is taken off, so "-&H1F" is not a number.
  if (auto radix = ParseRadixLiteral(text)) return radix;
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts no leading plus. Trimming again lets
  // "- 5" through as -5.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text = Trim(text.substr(1));
  }
  // Demanding a digit or a point here keeps out a second sign, as in "--5", and the words "inf"
  // and "nan", which from_chars would read.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Leftover text is checked before the range, so "1e999x" is a type mismatch while "1e999" is an
  // overflow.
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) throw Failure(FailureCode::kOverflow);
  if (ec != std::errc()) return std::nullopt;
  return negative ? -value : value;
}

double StringToDouble(const std::string& text) {
  const std::optional<double> value = ParseNumber(text);
  if (!value) TypeMismatch();
  return *value;
}

// Shortest form a script host prints: up to `digits` significant digits, "1E+20" style
// exponents, no trailing zeros.
std::string FormatNumber(double value, int digits) {
  char buffer[64];
  const auto [ptr, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  std::string text(buffer, ec == std::errc() ? ptr : buffer);
  for (char& c : text) {
    // to_chars writes a small exponent letter: 1e20 comes out as "1e+20" and leaves as "1E+20".
    if (c == 'e') c = 'E';
  }
  return text;
}

// Every numeric and Boolean value, and empty, as a double; 13 for the rest.
double NumericValue(const Variant& v) {
  switch (v.type()) {
    case VarType::kEmpty:
      return 0;
    case VarType::kInt16:
      return v.int16();
    case VarType::kInt32:
      return v.int32();
    case VarType::kSingle:
      return v.single();
    case VarType::kDouble:
      return v.dbl();
    case VarType::kBool:
      return v.boolean();
    // Numeric strings are accepted as well. The words "True" and "False" fail with 13 here, which
    // is why ToBoolean looks for them first.
    case VarType::kString:
      return StringToDouble(v.string());
    default:
      TypeMismatch();
  }
}

}  // namespace

int16_t ToInt16(const Variant& value) { return RoundToInt16(NumericValue(value.Deref())); }

int32_t ToInt32(const Variant& value) {
  const Variant& v = value.Deref();
  // An Int32 needs no rounding or range check, so it skips the way through double.
  if (v.type() == VarType::kInt32) return v.int32();
  return RoundToInt32(NumericValue(v));
}

float ToSingle(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.type() == VarType::kSingle) return v.single();
  const double d = NumericValue(v);
  // Only finite values can overflow: 1e39 fails, while an infinity or a NaN passes on to the
  // conversion.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) throw Failure(FailureCode::kOverflow);
  // The namespace must be spelled out, since the ToSingle of this namespace hides the outer one.
  return pictora::ToSingle(d);
}

double ToDouble(const Variant& value) { return NumericValue(value.Deref()); }

std::string ToString(const Variant& value) {
  const Variant& v = value.Deref();
  switch (v.type()) {
    case VarType::kEmpty:
      return {};
    case VarType::kString:
      return v.string();
    case VarType::kInt16:
      return std::to_string(v.int16());
    case VarType::kInt32:
      return std::to_string(v.int32());
    case VarType::kSingle:
      // Seven digits hide the noise of a single: 0.1 prints as "0.1", where fifteen digits would
      // show 0.100000001490116.
      return FormatNumber(v.single(), 7);
    case VarType::kDouble:
      return FormatNumber(v.dbl(), 15);
    case VarType::kBool:
      return v.boolean() ? "True" : "False";
    default:
      TypeMismatch();
  }
}

int16_t ToBoolean(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.type() == VarType::kString) {
    // The words are matched before the numeric reading, so " TRUE " is True. Other strings must be
    // numbers: "0.0" is False and "yes" fails with 13.
    if (EqualsIgnoringAsciiCase(Trim(v.string()), "true")) return kTrue;
    if (EqualsIgnoringAsciiCase(Trim(v.string()), "false")) return kFalse;
  }
  return NumericValue(v) != 0 ? kTrue : kFalse;
}

ObjectPtr ToObject(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.empty()) return nullptr;
  if (v.type() != VarType::kObject) TypeMismatch();
  return v.object();
}

ByteArray ToBytes(const Variant& value) {
  const Variant& v = value.Deref();
  if (v.empty()) return {};
  if (v.type() != VarType::kBytes) TypeMismatch();
  return v.bytes();
}

Variant CoerceTo(const Variant& value, VarType type) {
  switch (type) {
    case VarType::kInt16:
      return Variant::Int16(ToInt16(value));
    case VarType::kInt32:
      return Variant::Int32(ToInt32(value));
    case VarType::kSingle:
      return Variant::Single(ToSingle(value));
    case VarType::kDouble:
      return Variant::Double(ToDouble(value));
    case VarType::kString:
      return Variant::String(ToString(value));
    case VarType::kBool:
      return Variant::Bool(ToBoolean(value) != kFalse);
    case VarType::kObject:
      return Variant::Object(ToObject(value));
    case VarType::kBytes:
      return Variant::Bytes(ToBytes(value));
    case VarType::kEmpty:
      return {};
    case VarType::kRef:
    case VarType::kVariant:
    case VarType::kVoid:
      break;
  }
  // For these types the value itself is returned without its reference, so a later assignment to
  // the result does not reach the caller's variable.
  return value.Deref();
}

}  // namespace pictora::component
