// Script objects in Python: reading an attribute reads a property or gives a bound method,
// assigning one assigns a property, dir() lists the members of the object's interface.
#include <pybind11/stl.h>

#include "binding.h"

namespace pictora::python {
namespace {

using component::MemberInfo;
using component::MemberKind;

py::object GetAttribute(const Object& self, const std::string& name) {
  const MemberInfo* called =
      component::FindCalledMember(self.object->Interface(), name, MemberKind::kMethod);
  if (called != nullptr && called->kind == MemberKind::kMethod) {
    py::object method = py::cast(Method{self.object, name});
    method.attr("__name__") = std::string(called->name);  // as the library spells it
    return method;
  }
  // An unknown member and a write-only property both answer 438.
  return InvokeMember(self.object, name, MemberKind::kPropertyGet, py::args(), py::kwargs());
}

void SetAttribute(const Object& self, const std::string& name, py::object value) {
  InvokeMember(self.object, name, MemberKind::kPropertyPut, py::make_tuple(value), py::kwargs());
}

std::vector<std::string> MemberNames(const Object& self) {
  std::vector<std::string> names;
  for (const MemberInfo& m : self.object->Interface().members) {
    if (names.empty() || names.back() != m.name) names.emplace_back(m.name);
  }
  return names;
}

std::string ClassName(const ObjectPtr& object) {
  const component::InterfaceInfo& i = object->Interface();
  return std::string(i.prog_id.empty() ? i.name : i.prog_id);
}

// "OutputSpic(strOutputPic: String, w: Single, ...) -> Long", from the type library.
std::string Signature(const Method& method) {
  // A Method stands only for a member that is a method (GetAttribute).
  const MemberInfo* m =
      component::FindCalledMember(method.object->Interface(), method.name, MemberKind::kMethod);
  std::string text = std::string(m->name) + "(";
  for (size_t i = 0; i < m->params.size(); ++i) {
    const component::ParamInfo& p = m->params[i];
    if (i) text += ", ";
    text += std::string(p.by_ref ? "ByRef " : "") + std::string(p.name) + ": " +
            component::TypeName(p.type);
    if (p.optional)
      text += " = " + py::repr(FromVariant(component::DefaultOf(p))).cast<std::string>();
  }
  text += ")";
  if (m->result != component::VarType::kVoid)
    text += std::string(" -> ") + component::TypeName(m->result);
  return text;
}

// What pictora._typelib makes of the member from the type library (its docstring, its
// signature), so that help() and editors describe each method.
py::object Described(const Method& method, const char* what) {
  return py::module_::import("pictora._typelib")
      .attr(what)(std::string(method.object->Interface().name), method.name);
}

// help() and pydoc of an object: its members, each with what it does (pictora._typelib
// makes the text from the type library and its member descriptions).
py::object ObjectDoc(const Object& self) {
  return py::module_::import("pictora._typelib")
      .attr("object_doc")(std::string(self.object->Interface().name));
}

// Leaving a `with` block frees the object's picture (Free), where the object has that member.
bool Exit(const Object& self, const py::args&) {
  if (!component::FindMembers(self.object->Interface(), "Free").empty())
    InvokeMember(self.object, "Free", MemberKind::kMethod, py::args(), py::kwargs());
  return false;
}

// Objects and their methods come only from CreateObject, LoadPicture and attribute reads:
// an instance made by __new__ alone would hold no object.
[[noreturn]] void RefuseNew(const char* how) { throw py::type_error(how); }

}  // namespace

void DefineObjects(py::module_& m) {
  // ByRef makes its whole value in __new__, so that no instance is ever without one (its
  // __init__ has nothing left to do).
  py::class_<ByRef>(m, "ByRef",
                    "A holder for by-reference parameters: after a call, .value "
                    "holds what the member wrote back.")
      .def_static(
          "__new__", [](py::handle, py::object value) { return ByRef{std::move(value)}; },
          py::arg("cls"), py::arg("value") = py::none())
      .def(
          "__init__", [](ByRef&, py::handle) {}, py::arg("value") = py::none())
      .def_readwrite("value", &ByRef::value)
      .def("__repr__",
           [](const ByRef& r) { return "ByRef(" + py::repr(r.value).cast<std::string>() + ")"; });

  py::class_<Object>(m, "Object", "A Pictora object: its attributes are its members.")
      .def_static("__new__",
                  [](py::args, py::kwargs) -> py::object {
                    RefuseNew("Pictora objects are made by pictora.CreateObject(progid)");
                  })
      .def("__getattr__", &GetAttribute)
      .def("__setattr__", &SetAttribute)
      .def("__dir__", &MemberNames)
      .def_property_readonly("__doc__", &ObjectDoc)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", &Exit)
      .def("__eq__", [](const Object& a, const Object& b) { return a.object == b.object; })
      .def("__hash__", [](const Object& a) { return std::hash<ObjectPtr>()(a.object); })
      .def("__repr__",
           [](const Object& self) { return "<" + ClassName(self.object) + " object>"; });

  py::class_<Method>(m, "Method", "A member of a Pictora object, bound to it.", py::dynamic_attr())
      .def_static("__new__",
                  [](py::args, py::kwargs) -> py::object {
                    RefuseNew("methods are read from a Pictora object's attributes");
                  })
      .def("__call__",
           [](const Method& self, py::args args, py::kwargs kwargs) {
             return InvokeMember(self.object, self.name, MemberKind::kMethod, std::move(args),
                                 std::move(kwargs));
           })
      .def_property_readonly("signature", &Signature)
      .def_property_readonly("__doc__",
                             [](const Method& self) { return Described(self, "member_doc"); })
      .def_property_readonly("__signature__",
                             [](const Method& self) { return Described(self, "member_signature"); })
      // A descriptor, so that inspect and help() take a bound member for the routine it is.
      .def(
          "__get__", [](py::object self, py::object, py::object) { return self; },
          py::arg("instance"), py::arg("owner") = py::none())
      .def("__repr__", [](const Method& self) {
        return "<method " + ClassName(self.object) + "." + Signature(self) + ">";
      });

  m.def(
      "CreateObject",
      [](const std::string& prog_id) { return Object{component::CreateObject(prog_id)}; },
      py::arg("progid"), "A new object by program identifier, e.g. \"Pictora.Resize\".");
  m.def(
      "LoadPicture",
      [](py::handle path_value) {
        // Any value a string parameter takes (path-likes above all), coerced as for those.
        const std::string path = component::ToString(CallValues().Add(path_value, true));
        ObjectPtr picture;
        {
          py::gil_scoped_release release;
          picture = component::LoadPicture(path);
        }
        return Object{picture};
      },
      py::arg("path"), "A picture object (Handle, Width, Height, Type) from a picture file.");
}

}  // namespace pictora::python
