// Late-bound invocation, as a script host calls a member by name: names match without
// regard to case; arguments come by position and then by parameter name; optional
// parameters that are left out take their defaults; each value is coerced to its
// parameter's type (coerce.h); by-reference parameters write back through the argument's
// reference. Failures: 438 unknown member (or reading a write-only property), 448 unknown
// named argument, 450 wrong number of arguments, 6 and 13 from the coercions.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "component/object.h"

namespace pictora::component {

struct NamedArgument {
  std::string_view name;
  Variant value;
};

// The members called `name` (without regard to case) in interface order; none when unknown.
std::vector<const MemberInfo*> FindMembers(const InterfaceInfo& interface_info,
                                           std::string_view name);

// The member a call of `kind` by `name` runs: kMethod the method, else the property read
// (`x = obj.Prop()`); kPropertyGet the property read, else the method (`x = obj.ErrorInfo`);
// kPropertyPut the assignment. Null when there is none; hosts ask it for the parameters a
// call will take, and Invoke fails with 438 where it gives null.
const MemberInfo* FindCalledMember(const InterfaceInfo& interface_info, std::string_view name,
                                   MemberKind kind);

// Whether the argument at `position`, or the one named `argument`, of any member called
// `name` names a file (ParamInfo::names_a_file): what a host asks before it converts an
// argument.
bool ArgumentNamesAFile(const InterfaceInfo& interface_info, std::string_view name,
                        size_t position);
bool ArgumentNamesAFile(const InterfaceInfo& interface_info, std::string_view name,
                        std::string_view argument);

// Calls member `name` of `object`. kMethod calls a method (or reads a property, as a script
// may write `x = obj.Prop()`), kPropertyGet reads a property (or calls a method without
// arguments in parentheses, as `x = obj.ErrorInfo`), kPropertyPut assigns the one
// positional argument.
Variant Invoke(Object& object, std::string_view name, MemberKind kind,
               std::span<const Variant> positional, std::span<const NamedArgument> named = {});

}  // namespace pictora::component
