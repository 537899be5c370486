// The failures pages see, formed as PHP's COM bridge forms them: every com_exception
// carries an HRESULT as its code (the unsigned 32-bit value, as 64-bit builds give it) and
// one of the bridge's message layouts. The English texts of the HRESULTs live in one table
// (errors.cc), since Linux has no system message texts to ask.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pictora::php {

namespace hresult {
inline constexpr uint32_t kMemberNotFound = 0x80020003;  // DISP_E_MEMBERNOTFOUND
inline constexpr uint32_t kParamNotFound = 0x80020004;   // DISP_E_PARAMNOTFOUND
inline constexpr uint32_t kTypeMismatch = 0x80020005;    // DISP_E_TYPEMISMATCH
inline constexpr uint32_t kUnknownName = 0x80020006;     // DISP_E_UNKNOWNNAME
inline constexpr uint32_t kBadVarType = 0x80020008;      // DISP_E_BADVARTYPE
inline constexpr uint32_t kException = 0x80020009;       // DISP_E_EXCEPTION
inline constexpr uint32_t kOverflow = 0x8002000A;        // DISP_E_OVERFLOW
inline constexpr uint32_t kBadIndex = 0x8002000B;        // DISP_E_BADINDEX
inline constexpr uint32_t kBadParamCount = 0x8002000E;   // DISP_E_BADPARAMCOUNT
inline constexpr uint32_t kDivByZero = 0x80020012;       // DISP_E_DIVBYZERO
inline constexpr uint32_t kUnavailable = 0x800401E3;     // MK_E_UNAVAILABLE
inline constexpr uint32_t kSyntax = 0x800401E4;          // MK_E_SYNTAX
inline constexpr uint32_t kInvalidArg = 0x80070057;      // E_INVALIDARG
inline constexpr uint32_t kNotImplemented = 0x80004001;  // E_NOTIMPL
// Not an HRESULT: the bridge gives PHP's E_ERROR (1) as the code of the DCOM refusal.
inline constexpr uint32_t kDcomDisabled = 1;
}  // namespace hresult

// The English text of an HRESULT ("Type mismatch."), or "Unknown error 0x...".
std::string TextOf(uint32_t code);

// A failure on its way to PHP as a com_exception: code and finished message.
class ComError : public std::runtime_error {
 public:
  ComError(uint32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
  uint32_t code() const { return code_; }

 private:
  uint32_t code_;
};

// The layouts. The plain one: "<text>".
ComError PlainError(uint32_t code);
// A failure of the call itself: "Parameter <n>: <text>" for a parameter that is missing or
// of the wrong type (n counts from the last argument, 0 for the last, as the automation
// interface numbers its arguments), "Error [0x<hex>] <text>" for the rest.
ComError CallError(uint32_t code, uint32_t argument_error = 0);
// A property name no member has: "Unable to lookup `<name>': Unknown name.".
ComError LookupError(std::string_view name);
// "Failed to create COM object `<name>': <text>".
ComError CreateError(std::string_view name, uint32_t code);
// A failure the component raised: DISP_E_EXCEPTION with "Source: <source>", a line
// break, "Description: <description>" (both already in the page's code page), or the
// bold, <br/> form when `html` (PHP's html_errors) is on. Empty parts read "Unknown".
ComError RaisedError(std::string_view source, std::string_view description, bool html);

}  // namespace pictora::php
