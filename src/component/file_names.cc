// The parameters whose strings name files, and the arguments a host passes for them.
#include <array>

#include "base/text.h"
#include "component/dispatch.h"
#include "component/type_library.h"

namespace pictora::component {

bool NamesAFile(const ParamInfo& param) {
  static constexpr std::array<std::string_view, 8> kFileParameters = {
      "FilePath", "strOutputPic", "TargetFile", "MaskFile",
      "pngFile",  "srcFile",      "SaveFile",   "Filename"};
  if (param.type != VarType::kString) return false;
  for (std::string_view name : kFileParameters) {
    if (name == param.name) return true;
  }
  return false;
}

bool ArgumentNamesAFile(const InterfaceInfo& interface_info, std::string_view name,
                        size_t position) {
  for (const MemberInfo* member : FindMembers(interface_info, name)) {
    if (position < member->params.size() && NamesAFile(member->params[position])) return true;
  }
  return false;
}

bool ArgumentNamesAFile(const InterfaceInfo& interface_info, std::string_view name,
                        std::string_view argument) {
  for (const MemberInfo* member : FindMembers(interface_info, name)) {
    for (const ParamInfo& param : member->params) {
      if (EqualsIgnoringAsciiCase(param.name, argument) && NamesAFile(param)) return true;
    }
  }
  return false;
}

}  // namespace pictora::component
