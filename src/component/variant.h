// Variant: the one value type of late-bound calls, as a script host hands values around.
// It holds nothing (empty), a 16- or 32-bit integer, a single or double, a UTF-8 string, a
// Boolean (16 bits, True -1, False 0), an object, a byte array, or a reference to another
// variant (a by-reference argument that the callee writes back through).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

#include "base/byte_array.h"

namespace pictora::component {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

// The types the type library speaks of. kVariant (a parameter or result of any type) and
// kVoid (no result) describe members only; a value's own type is never either.
enum class VarType : uint8_t {
  kEmpty,
  kInt16,
  kInt32,
  kSingle,
  kDouble,
  kString,
  kBool,
  kObject,
  kBytes,
  kRef,
  kVariant,
  kVoid,
};

// The name a script host shows for a type ("Long", "String", ...).
const char* TypeName(VarType type);

class Variant {
 public:
  Variant() = default;  // empty

  static Variant Int16(int16_t value) { return Variant(value); }
  static Variant Int32(int32_t value) { return Variant(value); }
  static Variant Single(float value) { return Variant(value); }
  static Variant Double(double value) { return Variant(value); }
  static Variant String(std::string value) { return Variant(std::move(value)); }
  static Variant Bool(bool value) { return Variant(Boolean{value ? kTrue : kFalse}); }
  static Variant Object(ObjectPtr value) { return Variant(std::move(value)); }
  static Variant Bytes(ByteArray value) { return Variant(std::move(value)); }
  // A reference to `target`, which must outlive the call it is passed to.
  static Variant Ref(Variant* target) { return Variant(target); }

  VarType type() const { return static_cast<VarType>(value_.index()); }
  bool empty() const { return type() == VarType::kEmpty; }
  bool is_ref() const { return type() == VarType::kRef; }
  // The variant itself, or the one a reference (chain) points to.
  const Variant& Deref() const;
  Variant& Deref();
  // The variant a reference points to (nullptr when this is no reference).
  Variant* ref_target() const { return is_ref() ? std::get<Variant*>(value_) : nullptr; }

  // Accessors for a variant of that very type (no coercion; see coerce.h for that).
  int16_t int16() const { return std::get<int16_t>(value_); }
  int32_t int32() const { return std::get<int32_t>(value_); }
  float single() const { return std::get<float>(value_); }
  double dbl() const { return std::get<double>(value_); }
  const std::string& string() const { return std::get<std::string>(value_); }
  int16_t boolean() const { return std::get<Boolean>(value_).value; }
  const ObjectPtr& object() const { return std::get<ObjectPtr>(value_); }
  const ByteArray& bytes() const { return std::get<ByteArray>(value_); }
  ByteArray& bytes() { return std::get<ByteArray>(value_); }

 private:
  struct Boolean {
    int16_t value;
  };
  // The order of the alternatives is the order of VarType.
  using Storage = std::variant<std::monostate, int16_t, int32_t, float, double, std::string,
                               Boolean, ObjectPtr, ByteArray, Variant*>;

  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, Variant>) explicit Variant(T value)
      : value_(std::move(value)) {}

  Storage value_;
};

}  // namespace pictora::component
