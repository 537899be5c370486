// The one exception type of the package, pictora.DispatchError (.number, .description),
// and its subclass for 438 that is also an AttributeError, with the translator that turns
// every pictora::Failure into them.
#include "binding.h"

namespace pictora::python {

void SetDispatchError(const Failure& failure) {
  py::module_ module = py::module_::import("pictora._pictora");
  const bool no_member = failure.number() == static_cast<int32_t>(FailureCode::kNoSuchMember);
  py::object type = module.attr(no_member ? "MemberNotFoundError" : "DispatchError");
  // str() is the component's own text and, beside it, its English explanation.
  const std::string english = component::Explain(failure.ErrorText());
  py::object error =
      type(english.empty() ? failure.ErrorText() : failure.ErrorText() + " — " + english);
  error.attr("number") = failure.number();
  error.attr("description") = failure.description();
  error.attr("explanation") = english.empty() ? py::object(py::none()) : py::str(english);
  PyErr_SetObject(type.ptr(), error.ptr());
}

void DefineErrors(py::module_& m) {
  auto dispatch_error = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "pictora.DispatchError",
      "A failure raised by a member: .number and .description as the component gives them, "
      ".explanation in English; str() is \"number:description — explanation\".",
      nullptr, nullptr));
  m.attr("DispatchError") = dispatch_error;
  py::tuple bases = py::make_tuple(dispatch_error, py::handle(PyExc_AttributeError));
  m.attr("MemberNotFoundError") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "pictora.MemberNotFoundError",
      "Failure 438: the object has no such member (or the property cannot be read).", bases.ptr(),
      nullptr));

  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const Failure& failure) {
      SetDispatchError(failure);
    }
  });
}

}  // namespace pictora::python
