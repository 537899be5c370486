// The one declarative table of the pipeline's operations and their parameters (names,
// kinds, defaults, choices, meanings), from which both bindings make their methods,
// argument checks, docstrings and stubs: nothing is restated per host. A binding turns
// its host's arguments into Values by each parameter's kind, fills defaults from the
// table and calls Run; choices and ranges are checked here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pipeline/ops.h"

namespace pictora::pipeline {

enum class ParamKind {
  kInt,          // an integer
  kNumber,       // a real number (an integer is taken too)
  kBool,         // true or false
  kText,         // a string (UTF-8)
  kChoice,       // one of `choices`
  kColour,       // (r, g, b) or (r, g, b, a), each 0 to 255
  kImage,        // an Image
  kShadow,       // a Shadow
  kMarkWidth,    // an integer (pixels) or a real number in (0, 1] (a fraction of the width)
  kDestination,  // a file path, or a binary file object the host writes to
};

using Value = std::variant<std::monostate, int64_t, double, bool, std::string, Colour, Image,
                           Shadow, MarkWidth>;

struct ParamSpec {
  std::string name;  // snake_case; the PHP name is its camelCase (PhpName)
  ParamKind kind = ParamKind::kInt;
  bool required = false;  // no default: must be given
  bool nullable = false;  // None / null is allowed (and is the default when optional)
  bool keyword_only = false;
  Value default_value;  // for optional parameters (monostate = None)
  std::vector<std::string> choices;
  std::string doc;
  std::string DefaultText() const;  // the default as Python writes it ("None", "(0, 0, 0)")
};

enum class OpKind {
  kImageOp,   // a method that returns a new Image
  kEncode,    // a method that returns the encoded bytes (tobytes)
  kSave,      // a method that writes a file (save)
  kFunction,  // a function of the module (open, measure_text)
  kClass,     // a value class whose fields are the parameters (Shadow)
};

struct OpSpec {
  std::string name;      // the Python name
  std::string php_name;  // the PHP name
  OpKind kind;
  std::string doc;  // the meaning, first line a summary
  std::vector<ParamSpec> params;
  std::string returns;  // what it gives, for the docs
};

const std::vector<OpSpec>& Operations();
const OpSpec* FindOperation(std::string_view name);
// snake_case to camelCase: "gaussian_blur" -> "gaussianBlur".
std::string PhpName(std::string_view snake);

// The text a binding shows as the docstring of an operation: its doc, then each parameter
// with its default and meaning.
std::string DocText(const OpSpec& op);

// What a call gives: a new image, encoded bytes, a measured box, or nothing.
using Result = std::variant<std::monostate, Image, std::vector<uint8_t>, TextBox>;

// Runs an operation of kind kImageOp, kEncode or kSave on `self` (a kFunction ignores it)
// with one Value per parameter in table order (defaults already filled). A value of the
// wrong kind is kType; a choice that is not listed, or a value out of range, kValue. For
// kSave the destination is a path; a host that writes to a file object calls tobytes.
Result Run(const OpSpec& op, const Image* self, const std::vector<Value>& args);

// Shadow from the values of the Shadow class's fields, in table order (checked).
Shadow MakeShadow(const std::vector<Value>& fields);

}  // namespace pictora::pipeline
