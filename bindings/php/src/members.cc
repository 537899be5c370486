#include "members.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace pictora::php {
namespace {

using component::InterfaceInfo;
using component::MemberInfo;
using component::MemberKind;
using component::ParamInfo;
using component::Variant;

// The functions of one interface, keyed by the member name in lower case. Built once at
// module startup and read-only afterwards.
struct InterfaceFunctions {
  const InterfaceInfo* interface_info;
  std::unordered_map<std::string, zend_internal_function> functions;
  std::deque<std::vector<zend_internal_arg_info>> arg_infos;
  std::deque<std::string> names;  // parameter names and defaults, NUL-terminated
};

// A deque, so that adding a table never moves the others: the engine holds pointers into
// them (the functions, their argument information and parameter names).
std::deque<InterfaceFunctions>* tables = nullptr;

// The default as PHP source text: the engine evaluates it for a call with named arguments
// that leaves an optional parameter out before one that is given.
std::string DefaultText(const ParamInfo& param) {
  const Variant value = component::DefaultOf(param);
  switch (value.type()) {
    case component::VarType::kBool:
      return value.boolean() ? "true" : "false";
    case component::VarType::kString: {
      std::string text = "'";
      for (char c : value.string()) {
        if (c == '\'' || c == '\\') text += '\\';
        text += c;
      }
      return text + "'";
    }
    case component::VarType::kEmpty:
      return "null";
    default:
      return std::to_string(component::ToInt32(value));
  }
}

void AddFunction(InterfaceFunctions& table, const MemberInfo& named, zend_class_entry* scope,
                 zif_handler handler) {
  // A call by name takes the method's parameters, else the property read's.
  const MemberInfo* member =
      component::FindCalledMember(*table.interface_info, named.name, MemberKind::kMethod);
  const std::span<const ParamInfo> params = member ? member->params : std::span<const ParamInfo>{};
  uint32_t required = 0;
  // Element 0 describes the result (its name field holds the required count).
  std::vector<zend_internal_arg_info>& info = table.arg_infos.emplace_back(params.size() + 1);
  for (size_t i = 0; i < params.size(); ++i) {
    const ParamInfo& p = params[i];
    if (!p.optional) required = static_cast<uint32_t>(i + 1);
    zend_internal_arg_info& arg = info[i + 1];
    arg.name = table.names.emplace_back(p.name).c_str();
    arg.type = zend_type ZEND_TYPE_INIT_NONE(
        _ZEND_ARG_INFO_FLAGS(p.by_ref ? ZEND_SEND_PREFER_REF : 0, 0, 0));
    arg.default_value = p.optional ? table.names.emplace_back(DefaultText(p)).c_str() : nullptr;
  }
  info[0].name = reinterpret_cast<const char*>(static_cast<uintptr_t>(required));
  info[0].type = zend_type ZEND_TYPE_INIT_NONE(0);

  zend_internal_function f;
  memset(&f, 0, sizeof f);
  f.type = ZEND_INTERNAL_FUNCTION;
  // Not cached by call sites: one call site may see objects of different interfaces.
  f.fn_flags = ZEND_ACC_PUBLIC | ZEND_ACC_NEVER_CACHE;
  f.function_name = zend_string_init_interned(named.name.data(), named.name.size(), 1);
  f.scope = scope;
  f.num_args = static_cast<uint32_t>(params.size());
  f.required_num_args = required;
  f.arg_info = info.data() + 1;
  f.handler = handler;
  auto [it, added] = table.functions.emplace(AsciiLower(named.name), f);
  if (added) zend_set_function_arg_flags(reinterpret_cast<zend_function*>(&it->second));
}

}  // namespace

void BuildMemberFunctions(zend_class_entry* scope, zif_handler handler) {
  tables = new std::deque<InterfaceFunctions>();
  for (const InterfaceInfo* i : {&component::ResizeInterface(), &component::JpegInterface(),
                                 &component::ImageInterface(), &component::PictureInterface()}) {
    InterfaceFunctions& table = tables->emplace_back();
    table.interface_info = i;
    for (const MemberInfo& m : i->members) {
      if (!table.functions.contains(AsciiLower(m.name))) AddFunction(table, m, scope, handler);
    }
  }
}

void ReleaseMemberFunctions() {
  delete tables;
  tables = nullptr;
}

zend_function* FindMemberFunction(const InterfaceInfo& interface_info, const zend_string* name) {
  if (!tables) return nullptr;
  for (InterfaceFunctions& table : *tables) {
    if (table.interface_info != &interface_info) continue;
    auto it = table.functions.find(AsciiLower({ZSTR_VAL(name), ZSTR_LEN(name)}));
    return it == table.functions.end() ? nullptr : reinterpret_cast<zend_function*>(&it->second);
  }
  return nullptr;
}

}  // namespace pictora::php
