/*
 * Checks how script values turn into other types: tables of inputs go through ToInt32, CoerceTo,
 * ToBoolean and ToString, and each row holds the value or the failure number expected. Numbers,
 * text, booleans, empty values and references are covered, with emphasis on rounding, range limits
 * and text that is not a number. The tests share no state, so a row can be added to a table
 * without touching the rest.
 */
#include "component/coerce.h"

#include <gtest/gtest.h>

#include <string>

#include "support/failure_number.h"

namespace pictora::component {
namespace {

using pictora::testing::FailureNumberOf;

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and the text "  -12.5 " gives -12
// once its blanks are skipped. Truncation would give 3 for 3.5, so the pair tells the two apart.
TEST(Coerce, NumbersStringsAndBooleansToLong) {
  struct Case {
    Variant in;
    int32_t out;
  } cases[] = {
      {Variant(), 0},
      {Variant::Int16(-7), -7},
      {Variant::Double(2.5), 2},
      {Variant::Double(3.5), 4},
      {Variant::Double(-2.5), -2},
      {Variant::Single(0.5f), 0},
      {Variant::String("42"), 42},
      {Variant::String("  -12.5 "), -12},
      {Variant::String("1e3"), 1000},
      {Variant::String("&H1F"), 31},
      {Variant::String("+7"), 7},
      {Variant::Bool(true), -1},
      {Variant::Bool(false), 0},
      {Variant::Double(2147483647.0), INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt32(c.in), c.out) << ToString(c.in);
}

// Rows sit just past a limit where they can: 32768 is one above the largest 16-bit value. Text
// that reads as a number but is too large gives 6, while text with a tail, such as "12abc", gives
// 13.
TEST(Coerce, OutOfRangeIsSixAndNotConvertibleIsThirteen) {
  struct Case {
    Variant in;
    VarType to;
    int32_t number;
  } cases[] = {
      {Variant::Double(2147483648.0), VarType::kInt32, 6},
      {Variant::String("3000000000"), VarType::kInt32, 6},
      {Variant::Int32(32768), VarType::kInt16, 6},
      {Variant::Double(1e300), VarType::kSingle, 6},
      {Variant::String("1e999"), VarType::kDouble, 6},
      {Variant::String("abc"), VarType::kInt32, 13},
      {Variant::String(""), VarType::kInt32, 13},
      {Variant::String("12abc"), VarType::kDouble, 13},
      {Variant::String("nan"), VarType::kDouble, 13},
      {Variant::String("yes"), VarType::kBool, 13},
      {Variant::Bytes(ByteArray({1, 2})), VarType::kInt32, 13},
      {Variant::Bytes(ByteArray({1, 2})), VarType::kString, 13},
      {Variant::Int32(1), VarType::kObject, 13},
      {Variant::String("x"), VarType::kBytes, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureNumberOf([&] { CoerceTo(c.in, c.to); }), c.number) << TypeName(c.to);
  }
}

TEST(Coerce, BooleansAreMinusOneOrZero) {
  // A fraction counts as true although rounding it to a whole number first would give 0.
  EXPECT_EQ(ToBoolean(Variant::Double(0.25)), kTrue);
  EXPECT_EQ(ToBoolean(Variant::Int32(-3)), kTrue);
  EXPECT_EQ(ToBoolean(Variant::Int32(0)), kFalse);
  EXPECT_EQ(ToBoolean(Variant::String("TRUE")), kTrue);
  EXPECT_EQ(ToBoolean(Variant::String("false")), kFalse);
  EXPECT_EQ(ToBoolean(Variant::String("2")), kTrue);
  EXPECT_EQ(ToBoolean(Variant()), kFalse);
  EXPECT_EQ(CoerceTo(Variant::Int32(5), VarType::kBool).boolean(), kTrue);
}

TEST(Coerce, NumbersToStringsAsAScriptPrintsThem) {
  struct Case {
    Variant in;
    std::string out;
  } cases[] = {
      {Variant::Int32(-15), "-15"},   {Variant::Double(2.5), "2.5"},
      {Variant::Double(0.1), "0.1"},  {Variant::Double(1e20), "1E+20"},
      {Variant::Single(0.1f), "0.1"}, {Variant::Double(100), "100"},
      {Variant::Bool(true), "True"},  {Variant(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToString(c.in), c.out);
}

TEST(Coerce, ReferencesAreFollowedAndEmptyIsNothingOrUnallocated) {
  Variant target = Variant::String("9");
  Variant ref = Variant::Ref(&target);
  EXPECT_EQ(ToInt32(ref), 9);
  EXPECT_EQ(ToObject(Variant()), nullptr);
  EXPECT_FALSE(ToBytes(Variant()).allocated());
  // Asking for kVariant through a reference yields the value it points to, not another reference.
  EXPECT_EQ(CoerceTo(ref, VarType::kVariant).string(), "9");
}

}  // namespace
}  // namespace pictora::component
