// The bridge's com_* functions, as far as they have a meaning for the component here:
// GUIDs, the type library (printed and "loaded"), and the Windows services there is no
// counterpart of (the message pump, running objects, event sinks).
// clang-format off
#include "extension.h"  // first: PHP's headers need php.h before them
// clang-format on
extern "C" {  // the header declares its functions without C linkage
#include <ext/random/php_random.h>
}

#include "base/text.h"

namespace pictora::php {
namespace {

using component::InterfaceInfo;
using component::MemberInfo;
using component::MemberKind;
using component::VarType;

// Sixteen random bytes become a version 4 GUID in capitals and braces, as Windows writes one; two
// bytes are partly overwritten first to carry the version and variant marks. The page gets false,
// not an exception, when the system gives no random bytes.
ZEND_NAMED_FUNCTION(ComCreateGuid) {
  ZEND_PARSE_PARAMETERS_NONE();
  unsigned char b[16];
  if (php_random_bytes_silent(b, sizeof b) != SUCCESS) RETURN_FALSE;
  // The high half of byte 6 becomes 4 and the low half stays random: 0xA7 gives 0x07, then 0x47,
  // so the third group of the text starts with 4.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
  // The two top bits become 10, the standard GUID variant: 0xFF gives 0x3F, then 0xBF. The fourth
  // group therefore starts with 8, 9, A or B.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) and a terminating zero, 39 bytes
  // in all.
  char text[40];
  snprintf(text, sizeof text,
           "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
           b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
           b[15]);
  RETURN_STRING(text);
}

// The timeout is parsed only so that a wrong argument fails as in any PHP function; the call
// returns at once whatever its value.
ZEND_NAMED_FUNCTION(ComMessagePump) {
  zend_long timeout = 0;
  ZEND_PARSE_PARAMETERS_START(0, 1)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(timeout)
  ZEND_PARSE_PARAMETERS_END();
  RETURN_FALSE;  // no window messages on this system: none was handled
}

// Both arguments are checked first, so a wrong type or count gives PHP's own error; a well-formed
// call ends in the com_exception below.
ZEND_NAMED_FUNCTION(ComGetActiveObject) {
  zend_string* prog_id;
  zend_long page = 0;
  bool page_null = true;
  ZEND_PARSE_PARAMETERS_START(1, 2)
  Z_PARAM_STR(prog_id)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG_OR_NULL(page, page_null)
  ZEND_PARSE_PARAMETERS_END();
  // The component's objects are made for each page; none is ever running to be found.
  ThrowComError(PlainError(hresult::kUnavailable));
}

ZEND_NAMED_FUNCTION(ComEventSink) {
  zval *object, *sink, *iface = nullptr;
  ZEND_PARSE_PARAMETERS_START(2, 3)
  Z_PARAM_OBJECT_OF_CLASS(object, variant_class)
  Z_PARAM_OBJECT(sink)
  Z_PARAM_OPTIONAL
  Z_PARAM_ZVAL(iface)
  ZEND_PARSE_PARAMETERS_END();
  // A warning and false, not an exception: a page that tries to connect a sink carries on without
  // one.
  php_error_docref(nullptr, E_WARNING, "The component's objects raise no events");
  RETURN_FALSE;
}

// Either the library's short name or its help text will do, in any ASCII letter case.
bool IsOwnLibrary(std::string_view name) {
  return EqualsIgnoringAsciiCase(name, component::PictoraTypeLibrary().name) ||
         EqualsIgnoringAsciiCase(name, component::PictoraTypeLibrary().help_text);
}

// com_load_typelib: the component's own library is always loaded (it defines no
// constants); any other cannot be.
ZEND_NAMED_FUNCTION(ComLoadTypelib) {
  zend_string* name;
  bool case_insensitive = true;
  ZEND_PARSE_PARAMETERS_START(1, 2)
  Z_PARAM_STR(name)
  Z_PARAM_OPTIONAL
  Z_PARAM_BOOL(case_insensitive)
  ZEND_PARSE_PARAMETERS_END();
  if (IsOwnLibrary({ZSTR_VAL(name), ZSTR_LEN(name)})) RETURN_TRUE;
  php_error_docref(nullptr, E_WARNING, "Failed to load type library %s", ZSTR_VAL(name));
  RETURN_FALSE;
}

// ---- com_print_typeinfo ----

const char* VtName(VarType type) {
  // A type without a case here is listed as VT_VARIANT, so a new VarType needs its own case to
  // show under another name.
  switch (type) {
    case VarType::kInt16:
      return "VT_I2";
    case VarType::kInt32:
      return "VT_I4";
    case VarType::kSingle:
      return "VT_R4";
    case VarType::kDouble:
      return "VT_R8";
    case VarType::kString:
      return "VT_BSTR";
    case VarType::kBool:
      return "VT_BOOL";
    case VarType::kObject:
      return "VT_DISPATCH";
    case VarType::kBytes:
      return "VT_ARRAY | VT_UI1";
    case VarType::kVoid:
      return "VT_VOID";
    case VarType::kEmpty:
      return "VT_EMPTY";
    default:
      return "VT_VARIANT";
  }
}

// The description of a member for the listing, from the type library's member
// descriptions: what it does and what it gives on failure.
std::string MemberDescription(const InterfaceInfo& i, const MemberInfo& member) {
  // The lookup goes by name alone, without the kind, so the read and the assignment of one
  // property share a description. Without one the result is empty, and the listing leaves the
  // comment out.
  const std::optional<component::MemberDescription> d =
      component::DescribeMember(i.name, member.name);
  if (!d) return {};
  return std::string(d->summary) + " " + std::string(d->on_failure);
}

// What a method's parameter means (units, x or y, colour byte order), or nothing.
std::string_view ParamMeaning(const InterfaceInfo& i, const MemberInfo& member, size_t p) {
  const std::optional<component::MemberDescription> d =
      component::DescribeMember(i.name, member.name);
  // Meanings are matched to parameters by position; a position past the end of the descriptions
  // gives an empty text.
  return d && p < d->params.size() ? d->params[p].meaning : std::string_view();
}

// Builds the whole text in memory, in the form of a PHP class: members in the library's order, a
// property as one var, a method as a function with an empty body.
std::string Listing(const InterfaceInfo& i) {
  std::string out = "class " + std::string(i.name) + " { /* " +
                    std::string(i.prog_id.empty() ? "picture" : i.prog_id) + " */\n";
  for (size_t m = 0; m < i.members.size(); ++m) {
    const MemberInfo& member = i.members[m];
    const std::string name(member.name);
    const std::string about = MemberDescription(i, member);
    out += "\t/* DISPID=" + std::to_string(member.dispid) + " */\n";
    if (member.kind != MemberKind::kMethod) {
      // A property read and assigned is listed once, where it first appears.
      bool seen = false;
      // With a property's read at index 3 and its assignment at index 4, the pass for 4 finds the
      // name at 3 and skips it.
      for (size_t k = 0; k < m; ++k) seen |= i.members[k].name == member.name;
      if (seen) {
        // The DISPID line was added before the member was known to be a repeat. It is the last one
        // in the text, so cutting from there removes it and nothing else.
        out.resize(out.rfind("\t/* DISPID="));
        continue;
      }
      bool read = false, written = false;
      VarType type = member.result;
      // The scan covers the full list, not just what follows, so read and assignment may stand in
      // either order.
      for (const MemberInfo& other : i.members) {
        if (other.name != member.name) continue;
        read |= other.kind == MemberKind::kPropertyGet;
        written |= other.kind == MemberKind::kPropertyPut;
        // An assignment carries the property's type in its first parameter, not in its result;
        // without this a write-only property would be listed with the wrong type.
        if (other.kind == MemberKind::kPropertyPut && !other.params.empty())
          type = other.params[0].type;
      }
      out += "\t/* " + std::string(VtName(type)) +
             (read && written ? ""
              : read          ? ", read only"
                              : ", write only") +
             " */\n";
      if (!about.empty()) out += "\t/* " + about + " */\n";
      out += "\tvar $" + name + ";\n\n";
      continue;
    }
    out += "\t/* returns " + std::string(VtName(member.result)) + " */\n";
    out += "\tfunction " + name + (member.params.empty() ? "(" : "(\n");
    for (size_t p = 0; p < member.params.size(); ++p) {
      const component::ParamInfo& param = member.params[p];
      out += "\t\t/* " + std::string(VtName(param.type)) + (param.by_ref ? " [in, out]" : " [in]") +
             (param.optional ? " [optional]" : "") + " */ $" + std::string(param.name) +
             (p + 1 < member.params.size() ? "," : "");
      const std::string_view meaning = ParamMeaning(i, member, p);
      out += (meaning.empty() ? "" : " /* " + std::string(meaning) + " */") + "\n";
    }
    // Closes what the function line opened: on the same line without parameters, on a line of its
    // own after a list of them.
    out += member.params.empty() ? ")\n\t{\n" : "\t)\n\t{\n";
    if (!about.empty()) out += "\t\t/* " + about + " */\n";
    out += "\t}\n\n";
  }
  return out + "}\n";
}

// The interface a page names: a variant's object, a program identifier, or (with the
// library's name or none) the interface name it gives.
const InterfaceInfo* InterfaceNamed(zval* what, zend_string* iface) {
  // A variant decides by itself and the interface name is then ignored; one that holds no object
  // yields null, which the caller reports as a warning.
  if (const VariantState* state = StateOf(what)) {
    if (state->content.type != vt::kDispatch) return nullptr;
    return &state->content.object->Interface();
  }
  // From here the value must be a string, which the caller has checked: these macros read it as
  // one without testing.
  const std::string_view name(Z_STRVAL_P(what), Z_STRLEN_P(what));
  const std::string_view wanted = iface ? std::string_view(ZSTR_VAL(iface), ZSTR_LEN(iface)) : name;
  for (const InterfaceInfo& i : component::PictoraTypeLibrary().interfaces) {
    // Program identifiers count only when no interface name was given: "Pictora.Resize" alone can
    // match one, but the same text as the second argument is compared with interface names only.
    if (EqualsIgnoringAsciiCase(i.name, wanted) ||
        (!iface && EqualsIgnoringAsciiCase(i.prog_id, name))) {
      return &i;
    }
  }
  return nullptr;
}

ZEND_NAMED_FUNCTION(ComPrintTypeinfo) {
  zval* what;
  zend_string* iface = nullptr;
  bool sink = false;
  ZEND_PARSE_PARAMETERS_START(1, 3)
  Z_PARAM_ZVAL(what)
  Z_PARAM_OPTIONAL
  Z_PARAM_STR_OR_NULL(iface)
  Z_PARAM_BOOL(sink)
  ZEND_PARSE_PARAMETERS_END();
  // The parameter was taken as a plain value because it may be of two types, so the check is made
  // by hand, and before InterfaceNamed reads it as a string.
  if (!StateOf(what) && Z_TYPE_P(what) != IS_STRING) {
    zend_argument_type_error(1, "must be of type variant|string, %s given",
                             zend_zval_type_name(what));
    RETURN_THROWS();
  }
  // Asking for the event interface skips the lookup and ends in the warning below, even for a name
  // that exists.
  const InterfaceInfo* found = sink ? nullptr : InterfaceNamed(what, iface);
  if (!found) {
    php_error_docref(nullptr, E_WARNING,
                     sink ? "The component's objects raise no events"
                          : "Unable to find typeinfo using the parameters supplied");
    RETURN_FALSE;
  }
  const std::string text = Listing(*found);
  // The listing goes through PHP's output layer, so a page can capture it with output buffering;
  // the return value says only that it was printed.
  PHPWRITE(text.data(), text.size());
  RETURN_TRUE;
}

// These tables describe the functions to PHP, for reflection and named arguments. Their required
// counts must agree with the parsing above (com_event_sink has 2 in both), and renaming a
// parameter breaks pages that pass it by name.
ZEND_BEGIN_ARG_WITH_RETURN_TYPE_MASK_EX(arginfo_create_guid, 0, 0, MAY_BE_STRING | MAY_BE_FALSE)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_message_pump, 0, 0, _IS_BOOL, 0)
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, timeout_milliseconds, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_get_active_object, 0, 1, variant, 0)
ZEND_ARG_TYPE_INFO(0, prog_id, IS_STRING, 0)
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, codepage, IS_LONG, 1, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_event_sink, 0, 2, _IS_BOOL, 0)
ZEND_ARG_OBJ_INFO(0, variant, variant, 0)
ZEND_ARG_TYPE_INFO(0, sink_object, IS_OBJECT, 0)
ZEND_ARG_TYPE_MASK(0, sink_interface, MAY_BE_ARRAY | MAY_BE_STRING | MAY_BE_NULL, "null")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_load_typelib, 0, 1, _IS_BOOL, 0)
ZEND_ARG_TYPE_INFO(0, typelib, IS_STRING, 0)
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, case_insensitive, _IS_BOOL, 0, "true")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_print_typeinfo, 0, 1, _IS_BOOL, 0)
ZEND_ARG_TYPE_MASK(0, variant, MAY_BE_OBJECT | MAY_BE_STRING, nullptr)
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, dispatch_interface, IS_STRING, 1, "null")
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, display_sink, _IS_BOOL, 0, "false")
ZEND_END_ARG_INFO()

}  // namespace

// Ties each name pages call to its handler and argument table. PHP reads entries until the end
// marker, so that must stay last.
const zend_function_entry com_functions[] = {
    ZEND_RAW_FENTRY("com_create_guid", ComCreateGuid, arginfo_create_guid, 0) ZEND_RAW_FENTRY(
        "com_message_pump", ComMessagePump, arginfo_message_pump, 0)
        ZEND_RAW_FENTRY("com_get_active_object", ComGetActiveObject, arginfo_get_active_object, 0)
            ZEND_RAW_FENTRY("com_event_sink", ComEventSink, arginfo_event_sink, 0) ZEND_RAW_FENTRY(
                "com_load_typelib", ComLoadTypelib, arginfo_load_typelib, 0)
                ZEND_RAW_FENTRY("com_print_typeinfo", ComPrintTypeinfo, arginfo_print_typeinfo, 0)
                    ZEND_FE_END};

}  // namespace pictora::php
