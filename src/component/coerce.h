// Coercions of variants as a script host makes them when it passes a value to a typed
// parameter: numeric strings become numbers, a fraction becomes an integer by rounding
// half to even, any non-zero number is True, empty is 0, "" or False. A value outside the
// target's range is failure 6; one that cannot be converted at all is failure 13.
// References are followed.
#pragma once

#include <cstdint>
#include <string>

#include "component/variant.h"

namespace pictora::component {

int16_t ToInt16(const Variant& value);
int32_t ToInt32(const Variant& value);
float ToSingle(const Variant& value);
double ToDouble(const Variant& value);
std::string ToString(const Variant& value);
// kTrue or kFalse.
int16_t ToBoolean(const Variant& value);
// An object, or nullptr for empty (a script's Nothing).
ObjectPtr ToObject(const Variant& value);
// A byte array; empty gives an unallocated one.
ByteArray ToBytes(const Variant& value);

// The value as a variant of `type` (kVariant keeps it as it is, references followed).
Variant CoerceTo(const Variant& value, VarType type);

}  // namespace pictora::component
