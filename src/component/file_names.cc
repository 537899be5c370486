// Which arguments of a late-bound call name files (ParamInfo::names_a_file).
#include "base/text.h"
#include "component/dispatch.h"
#include "component/type_library.h"

namespace pictora::component {

// Decides from the type library whether an argument, given by position or by name, names a file.
// Both overloads search what FindMembers returns for the member name, and one flagged parameter is
// enough for true.
bool ArgumentNamesAFile(const InterfaceInfo& interface_info, std::string_view name,
                        size_t position) {
  for (const MemberInfo* member : FindMembers(interface_info, name)) {
    // Entries with too few parameters are skipped, so a position past them gives false.
    if (position < member->params.size() && member->params[position].names_a_file) return true;
  }
  return false;
}

bool ArgumentNamesAFile(const InterfaceInfo& interface_info, std::string_view name,
                        std::string_view argument) {
  for (const MemberInfo* member : FindMembers(interface_info, name)) {
    for (const ParamInfo& param : member->params) {
      if (EqualsIgnoringAsciiCase(param.name, argument) && param.names_a_file) return true;
    }
  }
  return false;
}

}  // namespace pictora::component
