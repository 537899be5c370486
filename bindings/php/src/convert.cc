// Values between PHP and variants, as PHP's bridge on Windows hands them over: null <->
// empty, bool <-> Boolean, int <-> 32-bit integer (a double when it does not fit), float
// <-> double, string <-> string, byte arrays -> binary strings, objects <-> COM instances.
#include <climits>

#include "extension.h"

namespace pictora::php {

Variant ToVariant(const zval* value) {
  value = const_cast<zval*>(value);
  ZVAL_DEREF(value);
  switch (Z_TYPE_P(value)) {
    case IS_UNDEF:
    case IS_NULL:
      return {};
    case IS_FALSE:
      return Variant::Bool(false);
    case IS_TRUE:
      return Variant::Bool(true);
    case IS_LONG: {
      const zend_long n = Z_LVAL_P(value);
      if (n >= INT32_MIN && n <= INT32_MAX) return Variant::Int32(static_cast<int32_t>(n));
      return Variant::Double(static_cast<double>(n));
    }
    case IS_DOUBLE:
      return Variant::Double(Z_DVAL_P(value));
    case IS_STRING:
      return Variant::String(std::string(Z_STRVAL_P(value), Z_STRLEN_P(value)));
    case IS_OBJECT:
      if (const ObjectPtr* object = ObjectOf(value)) return Variant::Object(*object);
      break;
    default:
      break;
  }
  throw Failure(FailureCode::kTypeMismatch);
}

void FromVariant(const Variant& value, zval* out) {
  const Variant& v = value.Deref();
  using component::VarType;
  switch (v.type()) {
    case VarType::kInt16:
      ZVAL_LONG(out, v.int16());
      return;
    case VarType::kInt32:
      ZVAL_LONG(out, v.int32());
      return;
    case VarType::kSingle:
      ZVAL_DOUBLE(out, static_cast<double>(v.single()));
      return;
    case VarType::kDouble:
      ZVAL_DOUBLE(out, v.dbl());
      return;
    case VarType::kBool:
      ZVAL_BOOL(out, v.boolean() != component::kFalse);
      return;
    case VarType::kString:
      ZVAL_STRINGL(out, v.string().data(), v.string().size());
      return;
    case VarType::kObject:
      WrapObject(v.object(), out);
      return;
    case VarType::kBytes:
      if (!v.bytes().allocated()) break;
      ZVAL_STRINGL(out, reinterpret_cast<const char*>(v.bytes().data()), v.bytes().size());
      return;
    default:
      break;
  }
  ZVAL_NULL(out);
}

}  // namespace pictora::php
