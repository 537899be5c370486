// BoundObject: an Object whose members are bound to a C++ implementation by a table of
// (member name, kind, function). Each class keeps its table beside its registration; a
// member of the interface that has no row answers 438.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "base/failure.h"
#include "component/object.h"

namespace pictora::component {

template <class T>
struct MemberBinding {
  std::string_view name;  // exactly as the type library writes it
  MemberKind kind;
  Variant (*call)(T& self, std::span<Variant> args);
};

template <class T>
class BoundObject final : public Object {
 public:
  BoundObject(const InterfaceInfo& interface_info, std::span<const MemberBinding<T>> bindings,
              std::shared_ptr<T> impl)
      : Object(interface_info), bindings_(bindings), impl_(std::move(impl)) {}

  Variant Call(const MemberInfo& member, std::span<Variant> args) override {
    for (const MemberBinding<T>& b : bindings_) {
      if (b.kind == member.kind && b.name == member.name) return b.call(*impl_, args);
    }
    throw Failure(FailureCode::kNoSuchMember);
  }

  const std::shared_ptr<T>& impl() const { return impl_; }

 private:
  std::span<const MemberBinding<T>> bindings_;
  std::shared_ptr<T> impl_;
};

// Adapters for the common rows of a member table: a property put (or a method) that passes
// its one argument (read with `Read`, e.g. &Variant::int32) on, and a member without
// arguments whose result `Make` turns into a variant (e.g. &Variant::String).
template <auto Setter, auto Read, class T>
Variant Put(T& self, std::span<Variant> args) {
  (self.*Setter)((args[0].*Read)());
  return {};
}

template <auto Getter, auto Make, class T>
Variant Get(T& self, std::span<Variant>) {
  return Make((self.*Getter)());
}

}  // namespace pictora::component
