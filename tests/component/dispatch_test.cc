// Late-bound calls on a small class made for the test, so that every rule of binding is
// seen apart from the real classes.
#include "component/dispatch.h"

#include <gtest/gtest.h>

#include "component/bound_object.h"
#include "component/coerce.h"
#include "support/failure_number.h"

namespace pictora::component {
namespace {

using pictora::testing::FailureNumberOf;

using enum VarType;
using enum MemberKind;
using Args = std::span<Variant>;

constexpr ParamInfo kValue[] = {{"value", kInt32}};
constexpr ParamInfo kText[] = {{"value", kString}};
// After name and type come the by-reference flag, the optional flag and the default. A call that
// leaves out lB therefore sees 10.
constexpr ParamInfo kAdd[] = {{"lA", kInt32}, {"lB", kInt32, false, true, {kInt32, 10, {}}}};
constexpr ParamInfo kDescribe[] = {{"strText", kString},
                                   {"bFlag", kBool, false, true, {kBool, kTrue, {}}},
                                   {"sRatio", kSingle, false, true, {kSingle, 0, {}}}};
constexpr ParamInfo kSwap[] = {{"X", kVariant, true}, {"Y", kVariant, true}};
constexpr ParamInfo kBump[] = {{"lCount", kInt32, true}};
constexpr ParamInfo kEcho[] = {{"vValue", kVariant}};

// The two Scale rows share id 1 because a property's put and get form one member. Label has a put
// but no get, and Unbound has no row in kBindings; the failure tests rely on both gaps.
constexpr MemberInfo kMembers[] = {
    {"Scale", kPropertyPut, 1, kValue, kVoid},    {"Scale", kPropertyGet, 1, {}, kInt32},
    {"Label", kPropertyPut, 2, kText, kVoid},     {"Add", kMethod, 3, kAdd, kInt32},
    {"Describe", kMethod, 4, kDescribe, kString}, {"Swap", kMethod, 5, kSwap, kVoid},
    {"Bump", kMethod, 6, kBump, kInt32},          {"Echo", kMethod, 7, kEcho, kVariant},
    {"Unbound", kMethod, 8, {}, kInt32},
};
constexpr InterfaceInfo kFake = {"_Fake", "Test.Fake", kMembers};

struct Fake {
  int32_t scale = 1;
  std::string label;
};

// Handlers are tied to kMembers by name and kind. They read a[0].int32() or a[1] without checking
// type or count, because by then the arguments have been coerced to the declared types and omitted
// optional ones filled in.
constexpr MemberBinding<Fake> kBindings[] = {
    {"Scale", kPropertyPut,
     [](Fake& f, Args a) {
       f.scale = a[0].int32();
       return Variant();
     }},
    {"Scale", kPropertyGet, [](Fake& f, Args) { return Variant::Int32(f.scale); }},
    {"Label", kPropertyPut,
     [](Fake& f, Args a) {
       f.label = a[0].string();
       return Variant();
     }},
    {"Add", kMethod,
     [](Fake& f, Args a) { return Variant::Int32(f.scale * (a[0].int32() + a[1].int32())); }},
    {"Describe", kMethod,
     [](Fake&, Args a) {
       return Variant::String(a[0].string() + "|" + ToString(a[1]) + "|" + ToString(a[2]));
     }},
    {"Swap", kMethod,
     [](Fake&, Args a) {
       std::swap(a[0], a[1]);
       // Swap is declared kVoid, so this 99 must not reach the caller;
       // ByReferenceParametersWriteBack expects an empty result.
       return Variant::Int32(99);
     }},
    {"Bump", kMethod,
     [](Fake&, Args a) {
       // Assigning to the argument slot is how a handler changes a by-reference parameter; the 0
       // returned below is separate from it.
       a[0] = Variant::Int32(a[0].int32() + 1);
       return Variant::Int32(0);
     }},
    {"Echo", kMethod, [](Fake&, Args a) { return a[0]; }},
};

class DispatchTest : public ::testing::Test {
 protected:
  Variant Call(std::string_view name, std::vector<Variant> positional = {},
               std::vector<NamedArgument> named = {}) {
    return Invoke(*object_, name, kMethod, positional, named);
  }
  int32_t FailureOfCall(std::string_view name, std::vector<Variant> positional = {},
                        std::vector<NamedArgument> named = {}) {
    // The vectors are moved into the call, so this lambda can be run only once.
    return FailureNumberOf([&] { Call(name, std::move(positional), std::move(named)); });
  }

  std::shared_ptr<Fake> fake_ = std::make_shared<Fake>();
  // Must stay below fake_: members are initialized in declaration order, and this initializer
  // passes fake_ on.
  ObjectPtr object_ = std::make_shared<BoundObject<Fake>>(kFake, kBindings, fake_);
};

TEST_F(DispatchTest, NamesMatchWithoutRegardToCase) {
  Invoke(*object_, "sCALE", kPropertyPut, std::vector{Variant::Int32(3)});
  EXPECT_EQ(Invoke(*object_, "scale", kPropertyGet, {}).int32(), 3);
  // The scale of 3 set above shows up here: 3 * (1 + 2) = 9.
  EXPECT_EQ(Call("ADD", {Variant::Int32(1), Variant::Int32(2)}).int32(), 9);
  // One name finds both the put and the get row; the kind is what tells them apart.
  ASSERT_EQ(FindMembers(kFake, "SCALE").size(), 2u);
}

TEST_F(DispatchTest, OptionalParametersTakeTheirDefaults) {
  // With scale still 1 and lB defaulting to 10, the result is 1 * (5 + 10) = 15.
  EXPECT_EQ(Call("Add", {Variant::Int32(5)}).int32(), 15);
  EXPECT_EQ(Call("Describe", {Variant::String("a")}).string(), "a|True|0");
}

TEST_F(DispatchTest, NamedArgumentsByParameterNameInAnyCase) {
  // bFlag lies between the positional and the named argument and is given by neither, so it takes
  // its default and prints as True.
  EXPECT_EQ(Call("Describe", {Variant::String("a")}, {{"SRATIO", Variant::Double(0.5)}}).string(),
            "a|True|0.5");
  EXPECT_EQ(Call("Add", {}, {{"lb", Variant::Int32(1)}, {"la", Variant::Int32(2)}}).int32(), 3);
}

TEST_F(DispatchTest, ArgumentsAreCoercedToTheParameterTypes) {
  // Each argument is rounded on its own before the sum: "2.5" becomes 2 and 3.5 becomes 4, giving
  // 6.
  EXPECT_EQ(Call("Add", {Variant::String("2.5"), Variant::Double(3.5)}).int32(), 6);
  // 0.1 is nonzero, so bFlag becomes true instead of being rounded to 0.
  EXPECT_EQ(Call("Describe", {Variant::Int32(7), Variant::Double(0.1)}).string(), "7|True|0");
  EXPECT_EQ(Call("Describe", {Variant::Int32(7), Variant::Int32(0)}).string(), "7|False|0");
}

// 438 covers a name that is unknown, a member without a binding, and a kind the member does not
// offer. 450 covers too few or too many arguments and one parameter given both by position and by
// name, while a name that matches no parameter is 448. Failures of coercion keep their own
// numbers, 13 and 6.
TEST_F(DispatchTest, FailureNumbers) {
  EXPECT_EQ(FailureOfCall("Nope"), 438);
  EXPECT_EQ(FailureOfCall("Unbound"), 438);
  EXPECT_EQ(FailureNumberOf([&] { Invoke(*object_, "Label", kPropertyGet, {}); }), 438);
  EXPECT_EQ(FailureNumberOf([&] { Invoke(*object_, "Add", kPropertyPut, std::vector{Variant()}); }),
            438);
  EXPECT_EQ(FailureOfCall("Add"), 450);
  EXPECT_EQ(FailureOfCall("Add", {Variant::Int32(1), Variant::Int32(2), Variant::Int32(3)}), 450);
  EXPECT_EQ(FailureOfCall("Add", {Variant::Int32(1)}, {{"lA", Variant::Int32(1)}}), 450);
  EXPECT_EQ(FailureOfCall("Add", {Variant::Int32(1)}, {{"lC", Variant::Int32(1)}}), 448);
  EXPECT_EQ(FailureOfCall("Add", {Variant::String("x")}), 13);
  EXPECT_EQ(FailureOfCall("Add", {Variant::Double(3e9)}), 6);
}

TEST_F(DispatchTest, ByReferenceParametersWriteBack) {
  Variant x = Variant::String("left");
  Variant y = Variant::Int32(2);
  EXPECT_TRUE(Call("Swap", {Variant::Ref(&x), Variant::Ref(&y)}).empty());  // no result
  EXPECT_EQ(x.int32(), 2);
  EXPECT_EQ(y.string(), "left");

  // The text "41" is coerced to lCount's type for the call, and the write-back stores the Int32
  // result, so the caller's variable changes type as well as value.
  Variant count = Variant::String("41");
  Call("Bump", {Variant::Ref(&count)});
  EXPECT_EQ(count.type(), kInt32);
  EXPECT_EQ(count.int32(), 42);

  // A plain value passed to a by-reference parameter is simply not written back.
  EXPECT_EQ(Call("Bump", {Variant::Int32(1)}).int32(), 0);
  // By value, a reference is read through.
  EXPECT_EQ(Call("Echo", {Variant::Ref(&count)}).int32(), 42);
}

TEST_F(DispatchTest, APropertyGetCanBeCalledAndAMethodRead) {
  EXPECT_EQ(Call("Scale").int32(), 1);
  // Reading Add with one argument runs the method with lB at its default: 1 * (1 + 10) = 11.
  EXPECT_EQ(Invoke(*object_, "Add", kPropertyGet, std::vector{Variant::Int32(1)}).int32(), 11);
}

}  // namespace
}  // namespace pictora::component
