// Object: what a script holds. Every object answers to one dispatch interface of the type
// library; late-bound calls (dispatch.h) reach it through Call with their arguments bound.
#pragma once

#include <mutex>
#include <span>

#include "component/type_library.h"
#include "component/variant.h"

namespace pictora::component {

class Object {
 public:
  explicit Object(const InterfaceInfo& interface_info) : interface_(interface_info) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const InterfaceInfo& Interface() const { return interface_; }

  // Runs `member` (one of Interface()'s members) with one argument per parameter, each
  // coerced to its parameter's type, defaults in place. By-reference parameters may be
  // changed in place; the caller writes them back. A member without an implementation
  // throws 438.
  virtual Variant Call(const MemberInfo& member, std::span<Variant> args) = 0;

  // Held around each call, so that a host whose threads share an object (Python threads,
  // with the interpreter lock released) gets one call at a time instead of a data race.
  std::mutex& call_mutex() { return call_mutex_; }

 private:
  const InterfaceInfo& interface_;
  std::mutex call_mutex_;
};

}  // namespace pictora::component
