// Calls of the component's members from a page: methods, property reads and assignments.
// The call is checked as the automation interface checks it before the member runs, so
// that its own failures take the bridge's forms (a wrong argument count, an argument of
// the wrong type or out of range, a member that cannot be used so), and only what the
// member itself raises is DISP_E_EXCEPTION. By-reference parameters write back into the
// page's variables, or into a variant object passed there.
#include <deque>
#include <utility>
#include <vector>

#include "extension.h"

namespace pictora::php {
namespace {

using component::MemberInfo;
using component::MemberKind;
using component::ParamInfo;
using component::Variant;

std::string_view View(const zend_string* s) { return {ZSTR_VAL(s), ZSTR_LEN(s)}; }

// new variant(DISP_E_PARAMNOTFOUND, VT_ERROR): an optional argument left out.
bool IsMissing(const zval* arg) {
  const VariantState* state = StateOf(Z_ISREF_P(arg) ? Z_REFVAL_P(arg) : arg);
  return state && state->content.type == vt::kError &&
         state->content.integer == hresult::kParamNotFound;
}

Variant ArgumentValue(const zval* arg, const ParamInfo& param, uint32_t page) {
  Variant value = ToComponent(FromPhp(arg, page));
  if (param.names_a_file && value.type() == component::VarType::kString) {
    return Variant::String(PrepareFileName(value.string(), param.writes_the_file));
  }
  return value;
}

class Call {
 public:
  Call(VariantState& state, std::string_view name, MemberKind kind)
      : object_(state.content.object), page_(state.code_page), name_(name), kind_(kind) {}

  // Runs the call with `args`; the result in `out`. False when it threw.
  bool Run(zval* args, uint32_t count, zval* out) {
    return Guarded(object_->Interface().prog_id, page_, [&] {
      const MemberInfo& member = Member();
      Bind(member, args, count);
      const Variant result = component::Invoke(*object_, name_, kind_, positional_);
      WriteBack();
      ToPhp(FromComponent(result), page_, out);
    });
  }

 private:
  const MemberInfo& Member() const {
    const component::InterfaceInfo& interface_info = object_->Interface();
    if (component::FindMembers(interface_info, name_).empty()) throw LookupError(name_);
    const MemberInfo* member = component::FindCalledMember(interface_info, name_, kind_);
    if (!member) throw CallError(hresult::kMemberNotFound);
    return *member;
  }

  void Bind(const MemberInfo& member, zval* args, uint32_t count) {
    while (count > 0 && IsMissing(&args[count - 1])) --count;
    if (count > member.params.size()) throw CallError(hresult::kBadParamCount);
    for (size_t i = count; i < member.params.size(); ++i) {
      if (!member.params[i].optional) throw CallError(hresult::kBadParamCount);
    }
    for (uint32_t i = 0; i < count; ++i) {
      const ParamInfo& param = member.params[i];
      // Arguments are numbered from the last, as the automation interface numbers them.
      const uint32_t position = count - 1 - i;
      zval* arg = &args[i];
      if (IsMissing(arg)) {
        if (!param.optional) throw CallError(hresult::kParamNotFound, position);
        positional_.push_back(component::DefaultOf(param));
        continue;
      }
      Variant value = Checked(arg, param, position);
      const zval* held = Z_ISREF_P(arg) ? Z_REFVAL_P(arg) : arg;
      if (param.by_ref && (Z_ISREF_P(arg) || StateOf(held))) {
        refs_.emplace_back(arg, &targets_.emplace_back(std::move(value)));
        positional_.push_back(Variant::Ref(&targets_.back()));
      } else {
        positional_.push_back(std::move(value));
      }
    }
  }

  // The argument as the parameter's type will take it; DISP_E_TYPEMISMATCH or
  // DISP_E_OVERFLOW when it cannot.
  Variant Checked(const zval* arg, const ParamInfo& param, uint32_t position) const {
    try {
      Variant value = ArgumentValue(arg, param, page_);
      component::CoerceTo(value, param.type);
      return value;
    } catch (const Failure& failure) {
      if (failure.number() == static_cast<int32_t>(FailureCode::kOverflow)) {
        throw CallError(hresult::kOverflow);
      }
    } catch (const ComError& error) {
      if (error.code() == hresult::kOverflow) throw CallError(hresult::kOverflow);
    }
    throw CallError(hresult::kTypeMismatch, position);
  }

  void WriteBack() {
    for (auto [arg, target] : refs_) {
      zval* held = Z_ISREF_P(arg) ? Z_REFVAL_P(arg) : arg;
      if (VariantState* state = StateOf(held)) {
        state->content = FromComponent(*target);
        continue;
      }
      zval value;
      ToPhp(FromComponent(*target), page_, &value);
      ZEND_TRY_ASSIGN_REF_TMP(arg, &value);
    }
  }

  const ObjectPtr object_;  // held for the call, whatever the page does meanwhile
  const uint32_t page_;
  const std::string_view name_;
  const MemberKind kind_;
  std::vector<Variant> positional_;
  std::deque<Variant> targets_;  // a deque: references into it stay valid
  std::vector<std::pair<zval*, const Variant*>> refs_;
};

}  // namespace

void CallMemberFunction(INTERNAL_FUNCTION_PARAMETERS) {
  VariantState& state = StateOf(Z_OBJ_P(ZEND_THIS));
  Call(state, View(EX(func)->common.function_name), MemberKind::kMethod)
      .Run(ZEND_CALL_ARG(execute_data, 1), ZEND_NUM_ARGS(), return_value);
}

zval* ReadMember(zend_object* object, zend_string* name, zval* rv) {
  const bool read = Call(StateOf(object), View(name), MemberKind::kPropertyGet).Run(nullptr, 0, rv);
  return read ? rv : &EG(uninitialized_zval);
}

void WriteMember(zend_object* object, zend_string* name, zval* value) {
  zval ignored;
  ZVAL_UNDEF(&ignored);
  Call(StateOf(object), View(name), MemberKind::kPropertyPut).Run(value, 1, &ignored);
  zval_ptr_dtor(&ignored);
}

}  // namespace pictora::php
