// The constants of PHP's COM bridge, with the values a 64-bit build gives them (error
// codes as unsigned 32-bit numbers).
#include "extension.h"

namespace pictora::php {
namespace {

// Publishes a fixed table of names and integer values to PHP as constants, one registration per
// row, all owned by the module number passed in. The type codes and error codes come from the vt
// and hresult constants, so scripts compare against the same numbers the extension itself uses.
struct Constant {
  const char* name;
  zend_long value;
};

// The combined values are sums of flags: CLSCTX_SERVER is 1 + 4 + 16 = 21, and CLSCTX_ALL adds the
// in-process handler's 2 to make 23. Error codes widen from uint32_t, so DISP_E_TYPEMISMATCH stays
// the positive 2147614725.
constexpr Constant kConstants[] = {
    {"CLSCTX_INPROC_SERVER", 1},
    {"CLSCTX_INPROC_HANDLER", 2},
    {"CLSCTX_LOCAL_SERVER", 4},
    {"CLSCTX_REMOTE_SERVER", 16},
    {"CLSCTX_SERVER", 21},
    {"CLSCTX_ALL", 23},
    {"VT_NULL", vt::kNull},
    {"VT_EMPTY", vt::kEmpty},
    {"VT_UI1", vt::kUi1},
    {"VT_I1", vt::kI1},
    {"VT_UI2", vt::kUi2},
    {"VT_I2", vt::kI2},
    {"VT_UI4", vt::kUi4},
    {"VT_I4", vt::kI4},
    {"VT_R4", vt::kR4},
    {"VT_R8", vt::kR8},
    {"VT_BOOL", vt::kBool},
    {"VT_ERROR", vt::kError},
    {"VT_CY", vt::kCy},
    {"VT_DATE", vt::kDate},
    {"VT_BSTR", vt::kBstr},
    {"VT_DECIMAL", vt::kDecimal},
    {"VT_UNKNOWN", vt::kUnknown},
    {"VT_DISPATCH", vt::kDispatch},
    {"VT_VARIANT", vt::kVariant},
    {"VT_INT", vt::kInt},
    {"VT_UINT", vt::kUint},
    {"VT_ARRAY", vt::kArray},
    {"VT_BYREF", vt::kByref},
    {"VT_I8", vt::kI8},
    {"VT_UI8", vt::kUi8},
    {"CP_ACP", 0},
    {"CP_MACCP", 2},
    {"CP_OEMCP", 1},
    {"CP_UTF7", 65000},
    {"CP_UTF8", 65001},
    {"CP_SYMBOL", 42},
    {"CP_THREAD_ACP", 3},
    {"VARCMP_LT", 0},
    {"VARCMP_EQ", 1},
    {"VARCMP_GT", 2},
    {"VARCMP_NULL", 3},
    {"LOCALE_SYSTEM_DEFAULT", 0x800},
    {"LOCALE_NEUTRAL", 0},
    {"NORM_IGNORECASE", 1},
    {"NORM_IGNORENONSPACE", 2},
    {"NORM_IGNORESYMBOLS", 4},
    {"NORM_IGNOREWIDTH", 0x20000},
    {"NORM_IGNOREKANATYPE", 0x10000},
    {"NORM_IGNOREKASHIDA", 0x40000},
    {"DISP_E_DIVBYZERO", hresult::kDivByZero},
    {"DISP_E_OVERFLOW", hresult::kOverflow},
    {"DISP_E_BADINDEX", hresult::kBadIndex},
    {"DISP_E_PARAMNOTFOUND", hresult::kParamNotFound},
    {"MK_E_UNAVAILABLE", hresult::kUnavailable},
};

}  // namespace

void RegisterConstants(int module_number) {
  for (const Constant& c : kConstants) {
    // CONST_PERSISTENT keeps the constants alive across requests, so this belongs in module
    // startup. The length excludes the terminating zero.
    zend_register_long_constant(c.name, strlen(c.name), c.value, CONST_CS | CONST_PERSISTENT,
                                module_number);
  }
}

}  // namespace pictora::php
