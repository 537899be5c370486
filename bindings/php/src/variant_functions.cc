// The bridge's variant_* functions: types, conversions, arithmetic and comparison, dates.
// Plain PHP operands convert with the page com.code_page names, as with the bridge's
// CP_ACP.
// clang-format off
#include "extension.h"  // first: PHP's headers need php.h before them
// clang-format on
#include <zend_exceptions.h>

#include <ctime>

#include "dates.h"
#include "variant_math.h"

namespace pictora::php {
namespace {

// Runs `work` for a function; failures become com_exception.
template <class Work>
void Run(Work&& work) {
  // The code page is asked for at each call and not kept, so a change of the setting reaches the
  // next function call.
  Guarded("", SettingCodePage(), std::forward<Work>(work));
}

// Converts with the setting's page, not with that of a variant object. Its uses here sit inside
// Run or a try that catches ComError, because a value may fail to convert; keep new uses the same
// way.
Content Operand(zval* value) { return FromPhp(value, SettingCodePage()); }

// Takes the content by value and moves it on, so a caller that hands over with std::move must not
// read its own copy again.
void Result(Content content, zval* out) { MakeVariant(std::move(content), SettingCodePage(), out); }

// PHP handlers have one fixed signature with no room for an operator, so the operator is a
// template argument and each table entry gets its own instance. Both operands are converted before
// Binary runs; C++ leaves open which of them goes first.
template <BinaryOp kOp>
void ZEND_FASTCALL BinaryFunction(INTERNAL_FUNCTION_PARAMETERS) {
  zval *left, *right;
  // On a wrong argument count the macros raise the PHP error and return from the handler, so the
  // lines below can rely on both pointers being set. The values still belong to the call and are
  // not released here.
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_ZVAL(left)
  Z_PARAM_ZVAL(right)
  ZEND_PARSE_PARAMETERS_END();
  Run([&] { Result(Binary(kOp, Operand(left), Operand(right)), return_value); });
}

// The one-operand twin of BinaryFunction: convert, compute through Unary, wrap the result, with
// failures raised by Run.
template <UnaryOp kOp>
void ZEND_FASTCALL UnaryFunction(INTERNAL_FUNCTION_PARAMETERS) {
  zval* value;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_ZVAL(value)
  ZEND_PARSE_PARAMETERS_END();
  Run([&] { Result(Unary(kOp, Operand(value)), return_value); });
}

// Answers a failure with PHP null instead of an exception, so it does without Run. Null comes from
// an operand that does not convert or from an empty result of Round, such as for 16 decimals. A
// null variant is no failure: it comes back as a variant holding null.
ZEND_NAMED_FUNCTION(VariantRound) {
  zval* value;
  zend_long decimals;
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_ZVAL(value)
  Z_PARAM_LONG(decimals)
  ZEND_PARSE_PARAMETERS_END();
  std::optional<Content> rounded;
  try {
    rounded = Round(Operand(value), decimals);
  } catch (const ComError&) {
  }
  if (!rounded) RETURN_NULL();
  Result(std::move(*rounded), return_value);
}

// Gives 0 to 3 from Compare, or the error code of a ComError as the return value, so a script sees
// a failure as a number outside that range and not as an exception.
ZEND_NAMED_FUNCTION(VariantCmp) {
  zval *left, *right;
  // The parser leaves omitted optional arguments untouched, so the defaults have to be set here,
  // and they must agree with those that arginfo_cmp declares.
  zend_long locale = 0x800, flags = 0;
  ZEND_PARSE_PARAMETERS_START(2, 4)
  Z_PARAM_ZVAL(left)
  Z_PARAM_ZVAL(right)
  Z_PARAM_OPTIONAL
  Z_PARAM_LONG(locale)
  Z_PARAM_LONG(flags)
  ZEND_PARSE_PARAMETERS_END();
  try {
    // The lowest bit of the flags decides: 1 and 3 both ignore case, 2 does not.
    RETURN_LONG(Compare(Operand(left), Operand(right), (flags & 1) != 0));
  } catch (const ComError& e) {
    RETURN_LONG(static_cast<zend_long>(e.code()));  // the failure's code, as VarCmp gives it
  }
}

// A reference into the object's own state, so a write through it changes the script's variant. It
// needs a variant object, which the class check during parsing ensures before the handlers call
// it.
VariantState& Target(zval* object) { return *StateOf(object); }

// Reports the type tag as stored, with no conversion.
ZEND_NAMED_FUNCTION(VariantGetType) {
  zval* object;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_OBJECT_OF_CLASS(object, variant_class)
  ZEND_PARSE_PARAMETERS_END();
  RETURN_LONG(Target(object).content.type);
}

ZEND_NAMED_FUNCTION(VariantSet) {
  zval *object, *value;
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_OBJECT_OF_CLASS(object, variant_class)
  Z_PARAM_ZVAL(value)
  ZEND_PARSE_PARAMETERS_END();
  VariantState& state = Target(object);
  // The value converts with the variant's own page, unlike the operands of the arithmetic
  // functions. The assignment comes after the conversion, so a value that fails to convert leaves
  // the old content in place.
  Run([&] { state.content = FromPhp(value, state.code_page); });
}

ZEND_NAMED_FUNCTION(VariantSetType) {
  zval* object;
  zend_long type;
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_OBJECT_OF_CLASS(object, variant_class)
  Z_PARAM_LONG(type)
  ZEND_PARSE_PARAMETERS_END();
  VariantState& state = Target(object);
  // The converted content is complete before it replaces the old one, so a failed conversion
  // leaves the variant with its former type and value.
  Run([&] { state.content = ConvertForPage(state.content, type); });
}

ZEND_NAMED_FUNCTION(VariantCast) {
  zval* object;
  zend_long type;
  ZEND_PARSE_PARAMETERS_START(2, 2)
  Z_PARAM_OBJECT_OF_CLASS(object, variant_class)
  Z_PARAM_LONG(type)
  ZEND_PARSE_PARAMETERS_END();
  const VariantState& state = Target(object);
  // The source stays as it is. The new variant inherits the source's code page, which is why this
  // calls MakeVariant directly and not Result, which would use the setting's page.
  Run([&] { MakeVariant(ConvertForPage(state.content, type), state.code_page, return_value); });
}

// A date read as local time, as a Unix timestamp; null when the variant is no date.
ZEND_NAMED_FUNCTION(VariantDateToTimestamp) {
  zval* object;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_OBJECT_OF_CLASS(object, variant_class)
  ZEND_PARSE_PARAMETERS_END();
  std::optional<DateParts> parts;
  try {
    // There are two ways to end without parts: the content does not change to a date, or the
    // date's number gives no calendar parts. Both return null below.
    parts = DateToParts(ChangeType(Target(object).content, vt::kDate).real);
  } catch (const ComError&) {
  }
  if (!parts) RETURN_NULL();
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  tm.tm_year = parts->year - 1900;
  tm.tm_mon = parts->month - 1;
  tm.tm_mday = parts->day;
  tm.tm_hour = parts->hour;
  tm.tm_min = parts->minute;
  tm.tm_sec = parts->second;
  // A negative value lets mktime find out whether daylight saving applies on that day; 0 would
  // read a summer time as standard time and shift the result.
  tm.tm_isdst = -1;
  RETURN_LONG(static_cast<zend_long>(std::mktime(&tm)));
}

ZEND_NAMED_FUNCTION(VariantDateFromTimestamp) {
  zend_long timestamp;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_LONG(timestamp)
  ZEND_PARSE_PARAMETERS_END();
  std::tm tm{};
  const auto t = static_cast<std::time_t>(timestamp);
  // The order matters: localtime_r must have filled tm before its year is read. The upper limit
  // looks at the local year, so 3000 passes and 3001 is refused.
  if (timestamp < 0 || !localtime_r(&t, &tm) || tm.tm_year + 1900 > 3000) {
    zend_argument_value_error(1, "must be a time from 1970-01-01 to 3000-12-31 in local time");
    RETURN_THROWS();
  }
  // Undoes the offsets of std::tm, 124 and 2 becoming 2024 and 3. The braces fill DateParts by
  // position, so this order must follow its declaration.
  const DateParts parts{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                        tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  Result(Content::Real(vt::kDate, PartsToDate(parts)), return_value);
}

// These blocks declare the signatures that reflection shows. Their required counts must match the
// parsing macros in the handlers, and the closing 1 on a return type marks it nullable, as for
// variant_round and variant_date_to_timestamp.
ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_binary, 0, 2, variant, 0)
ZEND_ARG_TYPE_INFO(0, left, IS_MIXED, 0)
ZEND_ARG_TYPE_INFO(0, right, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_unary, 0, 1, variant, 0)
ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_round, 0, 2, variant, 1)
ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_ARG_TYPE_INFO(0, decimals, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_cmp, 0, 2, IS_LONG, 0)
ZEND_ARG_TYPE_INFO(0, left, IS_MIXED, 0)
ZEND_ARG_TYPE_INFO(0, right, IS_MIXED, 0)
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, locale_id, IS_LONG, 0, "LOCALE_SYSTEM_DEFAULT")
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, flags, IS_LONG, 0, "0")
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_get_type, 0, 1, IS_LONG, 0)
ZEND_ARG_OBJ_INFO(0, variant, variant, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_set, 0, 2, IS_VOID, 0)
ZEND_ARG_OBJ_INFO(0, variant, variant, 0)
ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_set_type, 0, 2, IS_VOID, 0)
ZEND_ARG_OBJ_INFO(0, variant, variant, 0)
ZEND_ARG_TYPE_INFO(0, type, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_cast, 0, 2, variant, 0)
ZEND_ARG_OBJ_INFO(0, variant, variant, 0)
ZEND_ARG_TYPE_INFO(0, type, IS_LONG, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_date_to, 0, 1, IS_LONG, 1)
ZEND_ARG_OBJ_INFO(0, variant, variant, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_date_from, 0, 1, variant, 0)
ZEND_ARG_TYPE_INFO(0, timestamp, IS_LONG, 0)
ZEND_END_ARG_INFO()

}  // namespace

// The fentry macro ends in a comma of its own, which is why the table below lists its entries
// without any between them.
#define PICTORA_BINARY(name, op) \
  ZEND_RAW_FENTRY(name, BinaryFunction<BinaryOp::op>, arginfo_binary, 0)
#define PICTORA_UNARY(name, op) ZEND_RAW_FENTRY(name, UnaryFunction<UnaryOp::op>, arginfo_unary, 0)

// PHP reads the table up to the empty entry ZEND_FE_END, so new functions go before it. A new
// operator needs its enum value and its case in variant_math.cc as well as a line here.
const zend_function_entry variant_functions[] = {
    PICTORA_BINARY("variant_add", kAdd) PICTORA_BINARY("variant_cat", kCat) PICTORA_BINARY(
        "variant_sub", kSub) PICTORA_BINARY("variant_mul", kMul) PICTORA_BINARY("variant_and", kAnd)
        PICTORA_BINARY("variant_div", kDiv) PICTORA_BINARY("variant_eqv", kEqv) PICTORA_BINARY(
            "variant_idiv", kIdiv) PICTORA_BINARY("variant_imp", kImp)
            PICTORA_BINARY("variant_mod", kMod) PICTORA_BINARY("variant_or", kOr) PICTORA_BINARY(
                "variant_pow", kPow) PICTORA_BINARY("variant_xor", kXor)
                PICTORA_UNARY("variant_abs", kAbs) PICTORA_UNARY("variant_fix", kFix) PICTORA_UNARY(
                    "variant_int", kInt) PICTORA_UNARY("variant_neg", kNeg)
                    PICTORA_UNARY("variant_not", kNot) ZEND_RAW_FENTRY(
                        "variant_round", VariantRound, arginfo_round, 0)
                        ZEND_RAW_FENTRY("variant_cmp", VariantCmp, arginfo_cmp, 0) ZEND_RAW_FENTRY(
                            "variant_get_type", VariantGetType, arginfo_get_type,
                            0) ZEND_RAW_FENTRY("variant_set", VariantSet, arginfo_set, 0)
                            ZEND_RAW_FENTRY("variant_set_type", VariantSetType, arginfo_set_type, 0)
                                ZEND_RAW_FENTRY("variant_cast", VariantCast, arginfo_cast, 0)
                                    ZEND_RAW_FENTRY("variant_date_to_timestamp",
                                                    VariantDateToTimestamp, arginfo_date_to, 0)
                                        ZEND_RAW_FENTRY("variant_date_from_timestamp",
                                                        VariantDateFromTimestamp, arginfo_date_from,
                                                        0) ZEND_FE_END};

}  // namespace pictora::php
