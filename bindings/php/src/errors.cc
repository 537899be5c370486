/*
 * Builds the exceptions that carry an error code and a finished message to PHP. Each builder looks
 * up the code's text in one table and wraps it in its own layout. The builders return the
 * exception without throwing it, so the caller must throw.
 */
#include "errors.h"

#include <array>
#include <cstdio>

namespace pictora::php {
namespace {

// One row of the table, found by its exact code.
struct Entry {
  uint32_t code;
  const char* text;
};

// The texts of every HRESULT the extension reports, as English Windows words them.
constexpr std::array<Entry, 14> kTexts = {{
    {hresult::kMemberNotFound, "Member not found."},
    {hresult::kParamNotFound, "Parameter not found."},
    {hresult::kTypeMismatch, "Type mismatch."},
    {hresult::kUnknownName, "Unknown name."},
    {hresult::kBadVarType, "Bad variable type."},
    {hresult::kException, "Exception occurred."},
    {hresult::kOverflow, "Out of present range."},
    {hresult::kBadIndex, "Invalid index."},
    {hresult::kBadParamCount, "Invalid number of parameters."},
    {hresult::kDivByZero, "Division by zero."},
    {hresult::kUnavailable, "Operation unavailable"},
    {hresult::kSyntax, "Invalid syntax"},
    {hresult::kInvalidArg, "The parameter is incorrect."},
    {hresult::kNotImplemented, "Not implemented"},
}};

// Pads to eight lower-case digits, so DISP_E_OVERFLOW reads 8002000a.
std::string Hex(uint32_t code) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08x", code);
  return buffer;
}

std::string OrUnknown(std::string_view text) {
  return text.empty() ? "Unknown" : std::string(text);
}

}  // namespace

// The first matching row wins. A code without a row, such as kDcomDisabled, yields "Unknown error
// 0x00000001".
std::string TextOf(uint32_t code) {
  for (const Entry& e : kTexts) {
    if (e.code == code) return e.text;
  }
  return "Unknown error 0x" + Hex(code);
}

ComError PlainError(uint32_t code) { return ComError(code, TextOf(code)); }

ComError CallError(uint32_t code, uint32_t argument_error) {
  // Only these two codes concern a single argument; for the others argument_error is ignored. A
  // bad parameter count reads "Error [0x8002000e] Invalid number of parameters."
  if (code == hresult::kParamNotFound || code == hresult::kTypeMismatch) {
    return ComError(code, "Parameter " + std::to_string(argument_error) + ": " + TextOf(code));
  }
  return ComError(code, "Error [0x" + Hex(code) + "] " + TextOf(code));
}

ComError LookupError(std::string_view name) {
  return ComError(hresult::kUnknownName,
                  "Unable to lookup `" + std::string(name) + "': " + TextOf(hresult::kUnknownName));
}

ComError CreateError(std::string_view name, uint32_t code) {
  return ComError(code, "Failed to create COM object `" + std::string(name) + "': " + TextOf(code));
}

// The code is the same in both layouts, whatever the component reported; its own details survive
// only in the message.
ComError RaisedError(std::string_view source, std::string_view description, bool html) {
  const std::string s = OrUnknown(source);
  const std::string d = OrUnknown(description);
  if (html) {
    return ComError(hresult::kException, "<b>Source:</b> " + s + "<br/><b>Description:</b> " + d);
  }
  return ComError(hresult::kException, "Source: " + s + "\nDescription: " + d);
}

}  // namespace pictora::php
