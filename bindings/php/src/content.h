// What a `variant` object holds, in the terms of PHP's COM bridge: a VT_* type code and
// its value. Objects, byte arrays and the component's scalars come from calls; pages make
// the rest with `new variant($value, $type)`. Conversions between types follow the
// automation rules a page relies on (numbers round half to even, out of range is
// DISP_E_OVERFLOW, what cannot convert is DISP_E_TYPEMISMATCH); they throw ComError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "component/component.h"

namespace pictora::php {

// The VT_* codes (the values pages compare variant_get_type() with).
namespace vt {
inline constexpr uint16_t kEmpty = 0, kNull = 1, kI2 = 2, kI4 = 3, kR4 = 4, kR8 = 5, kCy = 6,
                          kDate = 7, kBstr = 8, kDispatch = 9, kError = 10, kBool = 11,
                          kVariant = 12, kUnknown = 13, kDecimal = 14, kI1 = 16, kUi1 = 17,
                          kUi2 = 18, kUi4 = 19, kI8 = 20, kUi8 = 21, kInt = 22, kUint = 23,
                          kArray = 0x2000, kByref = 0x4000;
inline constexpr uint16_t kBytes = kArray | kUi1;         // 8209: what OutputBinary gives
inline constexpr uint16_t kVariants = kArray | kVariant;  // a PHP array
}  // namespace vt

struct Content {
  uint16_t type = vt::kEmpty;
  int64_t integer = 0;          // integer types (VT_UI8 as its bits), VT_BOOL (-1 or 0), VT_ERROR,
                                // VT_CY (in units of 1/10,000)
  double real = 0;              // VT_R4, VT_R8, VT_DATE (days since 1899-12-30)
  std::string text;             // VT_BSTR, UTF-8
  component::ObjectPtr object;  // VT_DISPATCH (never null)
  ByteArray bytes;              // VT_ARRAY | VT_UI1
  std::vector<Content> items;   // VT_ARRAY | VT_VARIANT

  static Content Of(uint16_t type) {
    Content c;
    c.type = type;
    return c;
  }
  static Content Integer(uint16_t type, int64_t value) {
    Content c = Of(type);
    c.integer = value;
    return c;
  }
  static Content Real(uint16_t type, double value) {
    Content c = Of(type);
    c.real = value;
    return c;
  }
  static Content Text(std::string value) {
    Content c = Of(vt::kBstr);
    c.text = std::move(value);
    return c;
  }
};

bool IsIntegerType(uint16_t type);  // VT_I1 ... VT_UINT, without VT_BOOL
// Whether variants of `type` can be made at all (DISP_E_BADVARTYPE otherwise).
bool IsSupportedType(uint16_t type);

// `value` converted to `type`.
Content ChangeType(const Content& value, uint16_t type);
// The same for a page's request (new variant, variant_set_type, variant_cast): a failure
// reads "Variant type conversion failed: <text>".
Content ConvertForPage(const Content& value, int64_t type);

// A number for arithmetic: an integer or a real. Strings parse; empty is 0; Booleans
// are -1 and 0. DISP_E_TYPEMISMATCH for what is no number.
struct Number {
  bool real = false;
  int64_t integer = 0;
  double value = 0;  // the real, or the integer as a double
};
Number NumberOf(const Content& value);

// Between variants and the component's values (calls and their results).
component::Variant ToComponent(const Content& value);
Content FromComponent(const component::Variant& value);

}  // namespace pictora::php
