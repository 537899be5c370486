/*
 * Gives the script-side names of the value types and follows by-reference variants to the value
 * they lead to.
 */
#include "component/variant.h"

namespace pictora::component {

const char* TypeName(VarType type) {
  switch (type) {
    case VarType::kEmpty:
      return "Empty";
    case VarType::kInt16:
      return "Integer";
    case VarType::kInt32:
      return "Long";
    case VarType::kSingle:
      return "Single";
    case VarType::kDouble:
      return "Double";
    case VarType::kString:
      return "String";
    case VarType::kBool:
      return "Boolean";
    case VarType::kObject:
      return "Object";
    case VarType::kBytes:
      return "Byte()";
    case VarType::kRef:
      return "ByRef";
    case VarType::kVariant:
      return "Variant";
    case VarType::kVoid:
      return "";
  }
  // Reached only by a value outside the enumeration; kVoid has its own case with the same result.
  return "";
}

// If a refers to b and b to c, the result is c itself, not a copy. A chain must end in a variant
// that is no reference.
const Variant& Variant::Deref() const {
  const Variant* v = this;
  while (v->is_ref()) v = std::get<Variant*>(v->value_);
  return *v;
}

Variant& Variant::Deref() {
  Variant* v = this;
  while (v->is_ref()) v = std::get<Variant*>(v->value_);
  return *v;
}

}  // namespace pictora::component
