// The pieces of the extension module: values between Python and variants, the object and
// method wrappers, and the one error translator.
#pragma once

#include <pybind11/pybind11.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "component/component.h"

namespace pictora::python {

namespace py = pybind11;
using component::ObjectPtr;
using component::Variant;

// A holder for by-reference parameters: after a call, `value` holds what was written back.
struct ByRef {
  py::object value;
};

// A script object as Python sees it: attributes are its members.
struct Object {
  ObjectPtr object;
};

// A method of an object, bound to it (it keeps the object alive).
struct Method {
  ObjectPtr object;
  std::string name;
};

// The variants made for one call from Python values. ByRef holders get a variant of their
// own that the call writes into; WriteBack copies those into the holders afterwards.
class CallValues {
 public:
  // A file-name argument takes str (surrogate escapes included), bytes and path-likes as
  // the file's own bytes; any other argument converts as ToVariant does.
  Variant Add(py::handle value, bool names_a_file = false);
  void WriteBack() const;

 private:
  std::deque<Variant> ref_targets_;
  std::vector<std::pair<ByRef*, const Variant*>> refs_;
};

// One Python value as a variant; 13 for values no variant holds (a str with lone
// surrogates included).
Variant ToVariant(py::handle value);
py::object FromVariant(const Variant& value);

// Invokes a member with the interpreter lock released (decoding, stretching and encoding
// run inside), then writes back the by-reference holders.
py::object InvokeMember(const ObjectPtr& object, const std::string& name,
                        component::MemberKind kind, py::args args, py::kwargs kwargs);

void DefineErrors(py::module_& m);
void DefineObjects(py::module_& m);
void DefineTypeLibrary(py::module_& m);
void DefineExplanations(py::module_& m);
void DefineLimits(py::module_& m);
// pictora.Image and the rest of the image pipeline (image_binding.cc).
void DefineImage(py::module_& m);
// Sets the failure as the pending pictora.DispatchError (438: MemberNotFoundError).
void SetDispatchError(const Failure& failure);

}  // namespace pictora::python
