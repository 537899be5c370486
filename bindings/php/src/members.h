// The methods of COM instances as PHP functions, one per member name of each interface,
// made from the type library at startup: parameter names (for named arguments), counts and
// defaults, and by-reference parameters marked so that a variable passed there is written
// back (a plain value may be passed too, as a script host allows).
#pragma once

#include "extension.h"

namespace pictora::php {

// Makes the functions of every interface; they call `handler`.
void BuildMemberFunctions(zend_class_entry* scope, zif_handler handler);
void ReleaseMemberFunctions();

// The function for member `name` (any letter case) of `interface_info`, or nullptr.
zend_function* FindMemberFunction(const component::InterfaceInfo& interface_info,
                                  const zend_string* name);

}  // namespace pictora::php
