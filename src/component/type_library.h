// The type library as data: every member of the component's dispatch interfaces with its
// kind, dispatch id, parameters (name, type, by-reference and optional flags, default) and
// result type. It is the single source for late-bound calls, the Python binding's names,
// dir() of objects and the API table of the documentation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "component/variant.h"

namespace pictora::component {

enum class MemberKind : uint8_t { kMethod, kPropertyGet, kPropertyPut };

const char* KindName(MemberKind kind);  // "method", "property get", "property put"

// The default of an optional parameter: an integer, a Boolean or a string.
struct DefaultValue {
  VarType type = VarType::kEmpty;
  int32_t number = 0;
  std::string_view text;
};

struct ParamInfo {
  constexpr ParamInfo(std::string_view param_name, VarType param_type, bool is_by_ref = false,
                      bool is_optional = false, DefaultValue value = {})
      : name(param_name),
        type(param_type),
        by_ref(is_by_ref),
        optional(is_optional),
        default_value(value) {}

  std::string_view name;
  VarType type;
  bool by_ref = false;
  bool optional = false;
  DefaultValue default_value;
  // A string that names a file. A script host may pass such a name as the file's own bytes,
  // which need not be UTF-8, and maps it where it maps paths (PHP's path map).
  bool names_a_file = false;
  // For a file name: the call writes that file; else it reads it.
  bool writes_the_file = false;
};

struct MemberInfo {
  std::string_view name;
  MemberKind kind;
  int32_t dispid;
  std::span<const ParamInfo> params;
  VarType result;
};

struct InterfaceInfo {
  std::string_view name;     // "_Resize"
  std::string_view prog_id;  // "Pictora.Resize"; empty for interfaces of the platform
  std::span<const MemberInfo> members;
};

struct TypeLibrary {
  std::string_view name;
  std::string_view help_text;
  int32_t major_version;
  int32_t minor_version;
  std::span<const InterfaceInfo> interfaces;
};

const TypeLibrary& PictoraTypeLibrary();
const InterfaceInfo& ResizeInterface();
const InterfaceInfo& JpegInterface();
const InterfaceInfo& ImageInterface();
// The picture objects' interface (Handle, Width, Height, Type), as the platform's picture
// services offer it; not part of the component's own library.
const InterfaceInfo& PictureInterface();

// The default of an optional parameter as a variant of the parameter's type.
Variant DefaultOf(const ParamInfo& param);

// What a member does, for people: the docstrings and type stub of the Python package and the
// type information of the PHP bridge are made from these descriptions.
struct ParamDescription {
  std::string_view name;     // as the member's ParamInfo spells it
  std::string_view meaning;  // units, which of x and y, colour byte order, rules
};
struct MemberDescription {
  std::string_view summary;                  // what it does, a sentence or two
  std::span<const ParamDescription> params;  // every parameter, in order
  std::string_view on_failure;               // what it returns (or raises) on failure
};
// The description of the member `member` (spelt as the library spells it) of the interface
// named `interface_name` ("_Resize", "_cJpeg", "_cImage", "Picture"); one description serves
// a property's get and put. Nothing for a name that is no member.
std::optional<MemberDescription> DescribeMember(std::string_view interface_name,
                                                std::string_view member);

}  // namespace pictora::component
