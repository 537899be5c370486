// Values between Python and variants: None <-> empty, bool <-> Boolean, int <-> 32-bit
// integer (a double when it does not fit), float <-> double, str <-> string, bytes-like ->
// byte array -> bytes, script objects <-> objects.
#include <climits>

#include "binding.h"

namespace pictora::python {
namespace {

Variant IntToVariant(py::handle value) {
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow == 0 && n >= INT32_MIN && n <= INT32_MAX) {
    return Variant::Int32(static_cast<int32_t>(n));
  }
  if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
  const double d = PyLong_AsDouble(value.ptr());
  if (d == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw Failure(FailureCode::kOverflow);
  }
  return Variant::Double(d);
}

Variant BufferToVariant(py::handle value) {
  Py_buffer view;
  if (PyObject_GetBuffer(value.ptr(), &view, PyBUF_SIMPLE) != 0) {
    PyErr_Clear();  // a buffer that is not one plain run of bytes
    throw Failure(FailureCode::kTypeMismatch);
  }
  ByteArray bytes(static_cast<const uint8_t*>(view.buf), static_cast<size_t>(view.len));
  PyBuffer_Release(&view);
  return Variant::Bytes(std::move(bytes));
}

// A str as UTF-8. Lone surrogates are no text a script can pass: 13.
std::string StrToUtf8(py::handle value) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    throw Failure(FailureCode::kTypeMismatch);
  }
  return std::string(data, static_cast<size_t>(size));
}

// A file name as the file's own bytes: a str with the surrogate escapes Python gives names
// that are not UTF-8 (os.listdir, sys.argv) turns back into those bytes; bytes and
// bytearray are the bytes; path-likes give either.
Variant FileNameToVariant(py::handle value) {
  if (PyUnicode_Check(value.ptr())) {
    PyObject* encoded = PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape");
    if (encoded == nullptr) {
      PyErr_Clear();
      throw Failure(FailureCode::kTypeMismatch);
    }
    const auto bytes = py::reinterpret_steal<py::bytes>(encoded);
    return Variant::String(std::string(bytes));
  }
  if (PyBytes_Check(value.ptr()))
    return Variant::String(std::string(py::reinterpret_borrow<py::bytes>(value)));
  if (PyByteArray_Check(value.ptr())) {
    return Variant::String(std::string(PyByteArray_AsString(value.ptr()),
                                       static_cast<size_t>(PyByteArray_Size(value.ptr()))));
  }
  if (PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value.ptr())), "__fspath__")) {
    PyObject* path = PyOS_FSPath(value.ptr());
    if (!path) throw py::error_already_set();
    return FileNameToVariant(py::reinterpret_steal<py::object>(path));
  }
  return ToVariant(value);
}

}  // namespace

Variant ToVariant(py::handle value) {
  if (value.is_none()) return {};
  if (PyBool_Check(value.ptr())) return Variant::Bool(value.ptr() == Py_True);
  if (PyLong_Check(value.ptr())) return IntToVariant(value);
  if (PyFloat_Check(value.ptr())) return Variant::Double(PyFloat_AsDouble(value.ptr()));
  if (PyUnicode_Check(value.ptr())) return Variant::String(StrToUtf8(value));
  if (py::isinstance<Object>(value)) return Variant::Object(value.cast<Object&>().object);
  // Integers of other kinds (numpy's, enumerations) before buffers: numpy's integer
  // scalars offer a buffer too, and they are numbers.
  if (PyIndex_Check(value.ptr())) {
    PyObject* index = PyNumber_Index(value.ptr());
    if (!index) throw py::error_already_set();
    return IntToVariant(py::reinterpret_steal<py::object>(index));
  }
  if (PyObject_CheckBuffer(value.ptr())) return BufferToVariant(value);
  throw Failure(FailureCode::kTypeMismatch);
}

py::object FromVariant(const Variant& value) {
  const Variant& v = value.Deref();
  using component::VarType;
  switch (v.type()) {
    case VarType::kInt16:
      return py::int_(v.int16());
    case VarType::kInt32:
      return py::int_(v.int32());
    case VarType::kSingle:
      return py::float_(static_cast<double>(v.single()));
    case VarType::kDouble:
      return py::float_(v.dbl());
    case VarType::kBool:
      return py::bool_(v.boolean() != component::kFalse);
    case VarType::kString: {
      // Strings from files or the platform may hold bytes that are not UTF-8.
      PyObject* s = PyUnicode_DecodeUTF8(v.string().data(),
                                         static_cast<Py_ssize_t>(v.string().size()), "replace");
      if (!s) throw py::error_already_set();
      return py::reinterpret_steal<py::object>(s);
    }
    case VarType::kObject:
      if (!v.object()) return py::none();
      return py::cast(Object{v.object()});
    case VarType::kBytes:
      if (!v.bytes().allocated()) return py::none();
      return py::bytes(reinterpret_cast<const char*>(v.bytes().data()), v.bytes().size());
    default:
      return py::none();
  }
}

Variant CallValues::Add(py::handle value, bool names_a_file) {
  if (!py::isinstance<ByRef>(value))
    return names_a_file ? FileNameToVariant(value) : ToVariant(value);
  ByRef& holder = value.cast<ByRef&>();
  ref_targets_.push_back(ToVariant(holder.value));
  refs_.emplace_back(&holder, &ref_targets_.back());
  return Variant::Ref(&ref_targets_.back());
}

void CallValues::WriteBack() const {
  for (const auto& [holder, target] : refs_) holder->value = FromVariant(*target);
}

py::object InvokeMember(const ObjectPtr& object, const std::string& name,
                        component::MemberKind kind, py::args args, py::kwargs kwargs) {
  const component::InterfaceInfo& interface_info = object->Interface();
  CallValues values;
  std::vector<Variant> positional;
  for (py::handle arg : args) {
    positional.push_back(
        values.Add(arg, component::ArgumentNamesAFile(interface_info, name, positional.size())));
  }
  std::vector<std::string> names;
  names.reserve(kwargs.size());
  std::vector<component::NamedArgument> named;
  for (auto [key, arg] : kwargs) {
    names.push_back(key.cast<std::string>());
    named.push_back({names.back(), values.Add(arg, component::ArgumentNamesAFile(
                                                       interface_info, name, names.back()))});
  }
  Variant result;
  {
    py::gil_scoped_release release;
    result = component::Invoke(*object, name, kind, positional, named);
  }
  values.WriteBack();
  return FromVariant(result);
}

}  // namespace pictora::python
