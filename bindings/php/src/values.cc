// Values between PHP and variants, through the code page of the object they cross, and
// file names as the site's path settings ask.
#include "code_pages.h"
#include "extension.h"
#include "paths.h"

namespace pictora::php {

std::string FromPage(const zend_string* text, uint32_t page) {
  const std::string_view bytes(ZSTR_VAL(text), ZSTR_LEN(text));
  if (std::optional<std::string> utf8 = PageToUtf8(bytes, page)) return std::move(*utf8);
  php_error_docref(nullptr, E_WARNING, "Could not convert string to unicode: `%s'",
                   "No mapping for the Unicode character exists in the target multi-byte "
                   "code page.");
  return {};
}

namespace {

// Arrays within arrays are converted this deep at most (a page's array may hold itself).
constexpr int kMaxArrayDepth = 32;

Content FromPhpValue(const zval* value, uint32_t page, int depth) {
  value = const_cast<zval*>(value);
  ZVAL_DEREF(value);
  switch (Z_TYPE_P(value)) {
    case IS_UNDEF:
    case IS_NULL:
    case IS_RESOURCE:
      return Content::Of(vt::kNull);
    case IS_FALSE:
      return Content::Integer(vt::kBool, 0);
    case IS_TRUE:
      return Content::Integer(vt::kBool, -1);
    case IS_LONG:
      return Content::Integer(vt::kI8, Z_LVAL_P(value));
    case IS_DOUBLE:
      return Content::Real(vt::kR8, Z_DVAL_P(value));
    case IS_STRING:
      return Content::Text(FromPage(Z_STR_P(value), page));
    case IS_ARRAY: {
      if (depth >= kMaxArrayDepth) break;
      // One dimension from 0, as long as the array has elements, each value at its integer
      // key; gaps stay empty, keys past the end are dropped.
      Content array = Content::Of(vt::kVariants);
      array.items.resize(zend_hash_num_elements(Z_ARRVAL_P(value)));
      zend_ulong index;
      zend_string* key;
      zval* item;
      ZEND_HASH_FOREACH_KEY_VAL(Z_ARRVAL_P(value), index, key, item) {
        if (key) {
          php_error_docref(nullptr, E_WARNING,
                           "COM: converting from PHP array to VARIANT array; only arrays with "
                           "numeric keys are allowed");
          continue;
        }
        if (index < array.items.size()) array.items[index] = FromPhpValue(item, page, depth + 1);
      }
      ZEND_HASH_FOREACH_END();
      return array;
    }
    case IS_OBJECT:
      if (const VariantState* state = StateOf(value)) return state->content;
      break;
    default:
      break;
  }
  throw PlainError(hresult::kTypeMismatch);
}

}  // namespace

Content FromPhp(const zval* value, uint32_t page) { return FromPhpValue(value, page, 0); }

void ToPhpString(std::string_view utf8, uint32_t page, zval* out) {
  const std::string text = Utf8ToPage(utf8, page);
  ZVAL_STRINGL(out, text.data(), text.size());
}

void ToPhp(const Content& value, uint32_t page, zval* out) {
  switch (value.type) {
    case vt::kEmpty:
    case vt::kNull:
      ZVAL_NULL(out);
      return;
    case vt::kBool:
      ZVAL_BOOL(out, value.integer != 0);
      return;
    case vt::kR4:
    case vt::kR8:
      ZVAL_DOUBLE(out, value.real);
      return;
    case vt::kBstr:
      ToPhpString(value.text, page, out);
      return;
    case vt::kUi8:
      if (value.integer < 0) break;  // past PHP's int: a variant keeps it whole
      ZVAL_LONG(out, value.integer);
      return;
    default:
      if (!IsIntegerType(value.type)) break;
      ZVAL_LONG(out, value.integer);
      return;
  }
  MakeVariant(value, page, out);
}

std::string PrepareFileName(std::string name, bool output) {
  if (!SettingPathMap().empty()) {
    if (const auto map = ParsePathMap(SettingPathMap())) name = MapWindowsPath(name, *map);
  }
  if (SettingPathCaseInsensitive()) name = ResolveLetterCase(name, output);
  return name;
}

}  // namespace pictora::php
