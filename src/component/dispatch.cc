/*
 * Runs a call by name in fixed steps. Invoke resolves the member, PlaceArguments lines up the
 * caller's arguments with the parameters, BindArguments coerces them into a fresh list, the object
 * runs the member under its lock, and WriteBack stores by-reference results. A wrong name, count
 * or type therefore throws before the object is touched.
 */
#include "component/dispatch.h"

#include <optional>

#include "base/failure.h"
#include "base/text.h"
#include "component/coerce.h"

namespace pictora::component {
namespace {

[[noreturn]] void Fail(FailureCode code) { throw Failure(code); }

const MemberInfo* FindKind(const std::vector<const MemberInfo*>& members, MemberKind kind) {
  for (const MemberInfo* m : members) {
    if (m->kind == kind) return m;
  }
  return nullptr;
}

const MemberInfo& Resolve(const InterfaceInfo& interface_info, std::string_view name,
                          MemberKind kind) {
  const MemberInfo* found = FindCalledMember(interface_info, name, kind);
  if (!found) Fail(FailureCode::kNoSuchMember);
  return *found;
}

std::optional<size_t> ParamIndex(const MemberInfo& member, std::string_view name) {
  for (size_t i = 0; i < member.params.size(); ++i) {
    if (EqualsIgnoringAsciiCase(member.params[i].name, name)) return i;
  }
  return std::nullopt;
}

// Puts every argument at its parameter's place: positional ones first, then the named.
// Returns one pointer per parameter, nullptr for a parameter left out.
std::vector<const Variant*> PlaceArguments(const MemberInfo& member,
                                           std::span<const Variant> positional,
                                           std::span<const NamedArgument> named) {
  // With parameters A, B and C, one positional argument and a named C give {first, null, C};
  // BindArguments then decides about B. The pointers refer to the caller's arguments, which must
  // outlive the list.
  if (positional.size() > member.params.size()) Fail(FailureCode::kWrongArgumentCount);
  std::vector<const Variant*> placed(member.params.size(), nullptr);
  for (size_t i = 0; i < positional.size(); ++i) placed[i] = &positional[i];
  for (const NamedArgument& arg : named) {
    const std::optional<size_t> index = ParamIndex(member, arg.name);
    if (!index) Fail(FailureCode::kNoNamedArgument);
    // The same parameter given twice is as wrong as one argument too many.
    if (placed[*index]) Fail(FailureCode::kWrongArgumentCount);
    placed[*index] = &arg.value;
  }
  return placed;
}

std::vector<Variant> BindArguments(const MemberInfo& member,
                                   const std::vector<const Variant*>& placed) {
  std::vector<Variant> args;
  args.reserve(placed.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    const ParamInfo& param = member.params[i];
    if (placed[i]) {
      // The coerced value is a separate variant, so what the member assigns to it stays in this
      // list until WriteBack.
      args.push_back(CoerceTo(*placed[i], param.type));
    } else if (param.optional) {
      args.push_back(DefaultOf(param));
    } else {
      Fail(FailureCode::kWrongArgumentCount);
    }
  }
  return args;
}

// Runs only after a call that did not throw. An argument that is no reference has no target and is
// skipped. The variable takes on the parameter's type: a string "24" passed to an Int16 parameter
// comes back as an Int16.
void WriteBack(const MemberInfo& member, const std::vector<const Variant*>& placed,
               std::vector<Variant>& args) {
  for (size_t i = 0; i < placed.size(); ++i) {
    if (!member.params[i].by_ref || !placed[i]) continue;
    if (Variant* target = placed[i]->ref_target()) target->Deref() = std::move(args[i]);
  }
}

}  // namespace

std::vector<const MemberInfo*> FindMembers(const InterfaceInfo& interface_info,
                                           std::string_view name) {
  // The pointers lead into the interface's member list and hold only as long as that list is
  // unchanged. A readable and writable property gives two entries.
  std::vector<const MemberInfo*> found;
  for (const MemberInfo& m : interface_info.members) {
    if (EqualsIgnoringAsciiCase(m.name, name)) found.push_back(&m);
  }
  return found;
}

const MemberInfo* FindCalledMember(const InterfaceInfo& interface_info, std::string_view name,
                                   MemberKind kind) {
  const std::vector<const MemberInfo*> members = FindMembers(interface_info, name);
  const MemberInfo* found = FindKind(members, kind);
  // Methods and property reads stand in for each other, but an exact match of kind wins. An
  // assignment has no substitute, so a read-only property gives null.
  if (!found && kind == MemberKind::kMethod) found = FindKind(members, MemberKind::kPropertyGet);
  if (!found && kind == MemberKind::kPropertyGet) found = FindKind(members, MemberKind::kMethod);
  return found;
}

Variant Invoke(Object& object, std::string_view name, MemberKind kind,
               std::span<const Variant> positional, std::span<const NamedArgument> named) {
  const MemberInfo& member = Resolve(object.Interface(), name, kind);
  if (kind == MemberKind::kPropertyPut && (positional.size() != 1 || !named.empty())) {
    Fail(FailureCode::kWrongArgumentCount);
  }
  const std::vector<const Variant*> placed = PlaceArguments(member, positional, named);
  std::vector<Variant> args = BindArguments(member, placed);
  Variant result;
  {
    // The lock covers the call alone; coercion and write-back work on the caller's variants, not
    // on the object.
    std::lock_guard lock(object.call_mutex());
    result = object.Call(member, args);
  }
  WriteBack(member, placed, args);
  if (member.result == VarType::kVoid) return {};
  return result;
}

}  // namespace pictora::component
