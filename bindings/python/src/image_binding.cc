// pictora.Image, pictora.open, pictora.Shadow, pictora.measure_text and the pipeline's
// exceptions, made from the pipeline's table of operations: each operation of the table
// becomes a method that binds its arguments by the table's names, kinds and defaults and
// runs with the interpreter lock released.
#include <pybind11/stl.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "binding.h"
#include "pipeline/table.h"

namespace pictora::python {
namespace {

namespace pl = pictora::pipeline;

// The class is looked up by name on each use, so no Python object is kept in a C++ static that
// could outlive the interpreter. The caller must hold the interpreter lock.
py::object ErrorType(const char* name) {
  return py::module_::import("pictora._pictora").attr(name);
}

// Sets Python's error indicator and returns; it does not throw. The translator registered in
// DefineImage calls it, and pybind11 then reports the indicator as the result of the failed call.
void SetPipelineError(const pl::Error& e) {
  switch (e.kind()) {
    case pl::ErrorKind::kDecode:
      PyErr_SetString(ErrorType("DecodeError").ptr(), e.what());
      return;
    case pl::ErrorKind::kLimit:
      PyErr_SetString(ErrorType("LimitError").ptr(), e.what());
      return;
    case pl::ErrorKind::kValue:
      PyErr_SetString(PyExc_ValueError, e.what());
      return;
    case pl::ErrorKind::kType:
      PyErr_SetString(PyExc_TypeError, e.what());
      return;
    case pl::ErrorKind::kFile: {
      // Calling OSError with an error number and a text lets Python choose the subclass: ENOENT
      // gives a FileNotFoundError. The instance is made first and then set, so errno is filled in
      // too, which PyErr_SetString with a text alone would not do.
      py::object error = py::handle(PyExc_OSError)(e.os_error(), std::string(e.what()));
      PyErr_SetObject(PyExc_OSError, error.ptr());
      return;
    }
  }
}

// Throws a pipeline error, so the binding's own refusals reach Python by the same translator as
// those of the pipeline. Being noreturn, it can end a switch case that returns a value.
[[noreturn]] void Raise(pl::ErrorKind kind, const std::string& message) {
  throw pl::Error(kind, message);
}

// Python's bool is a subclass of int, so PyLong_Check accepts True. Without the second test True
// would pass as the number 1.
bool IsInt(py::handle v) { return PyLong_Check(v.ptr()) && !PyBool_Check(v.ptr()); }
bool IsNumber(py::handle v) { return IsInt(v) || PyFloat_Check(v.ptr()); }

// The value must have passed IsInt first: only overflow is looked at here, and another type would
// leave a Python error pending. The overflow call sets no Python exception, so 2**63 ends as a
// ValueError with the parameter's name.
int64_t ToInt(py::handle v, const pl::ParamSpec& p) {
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(v.ptr(), &overflow);
  if (overflow != 0) Raise(pl::ErrorKind::kValue, p.name + " is out of range");
  return value;
}

// Takes a tuple or a list and no other sequence, so a string such as "red" is a type error rather
// than three components. A wrong type gives TypeError, a wrong count or range ValueError.
pl::Colour ToColour(py::handle v, const pl::ParamSpec& p) {
  if (!py::isinstance<py::tuple>(v) && !py::isinstance<py::list>(v))
    Raise(pl::ErrorKind::kType, p.name + " must be a tuple (r, g, b) or (r, g, b, a)");
  const py::sequence s = py::reinterpret_borrow<py::sequence>(v);
  if (s.size() != 3 && s.size() != 4)
    Raise(pl::ErrorKind::kValue, p.name + " must have 3 or 4 components");
  // Alpha starts opaque and is overwritten only by a fourth component: (10, 20, 30) gives 10, 20,
  // 30, 255.
  uint8_t c[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < s.size(); ++i) {
    const py::object item = s[i];
    if (!IsInt(item)) Raise(pl::ErrorKind::kType, p.name + " components must be integers");
    const int64_t value = ToInt(item, p);
    // The range is tested on the 64-bit value before it is narrowed; otherwise 256 would turn into
    // 0 unnoticed.
    if (value < 0 || value > 255) Raise(pl::ErrorKind::kValue, p.name + " components are 0 to 255");
    c[i] = static_cast<uint8_t>(value);
  }
  return pl::Colour{c[0], c[1], c[2], c[3]};
}

// One Python argument as the table's kind asks.
pl::Value ToValue(py::handle v, const pl::ParamSpec& p) {
  // None is settled before the kinds are looked at, so the cases below never see it. A nullable
  // parameter then holds monostate, which is how later code tells "no value" from a value.
  if (v.is_none()) {
    if (!p.nullable) Raise(pl::ErrorKind::kType, p.name + " cannot be None");
    return std::monostate{};
  }
  switch (p.kind) {
    case pl::ParamKind::kInt:
      if (!IsInt(v)) Raise(pl::ErrorKind::kType, p.name + " must be an integer");
      return ToInt(v, p);
    case pl::ParamKind::kNumber:
      if (!IsNumber(v)) Raise(pl::ErrorKind::kType, p.name + " must be a number");
      return PyFloat_AsDouble(v.ptr());
    case pl::ParamKind::kBool:
      // Truthiness is not enough: 1, 0 and "" are refused. Once the check has passed there are
      // just two possible objects, so comparing with Py_True gives the value.
      if (!PyBool_Check(v.ptr())) Raise(pl::ErrorKind::kType, p.name + " must be True or False");
      return v.ptr() == Py_True;
    case pl::ParamKind::kText:
    case pl::ParamKind::kChoice:
      // Text and choices are treated alike here; the string is not compared with the parameter's
      // choices at this point.
      if (!PyUnicode_Check(v.ptr())) Raise(pl::ErrorKind::kType, p.name + " must be a string");
      return v.cast<std::string>();
    case pl::ParamKind::kColour:
      return ToColour(v, p);
    case pl::ParamKind::kImage:
      if (!py::isinstance<pl::Image>(v))
        Raise(pl::ErrorKind::kType, p.name + " must be a pictora.Image");
      // The cast makes a C++ Image value of its own, so the bound value does not refer to the
      // Python object while the lock is released.
      return v.cast<pl::Image>();
    case pl::ParamKind::kShadow:
      if (!py::isinstance<pl::Shadow>(v))
        Raise(pl::ErrorKind::kType, p.name + " must be a pictora.Shadow");
      return v.cast<pl::Shadow>();
    case pl::ParamKind::kMarkWidth:
      // The Python type decides the meaning, not the size of the number: 3 becomes {false, 3.0},
      // pixels, while 3.0 becomes {true, 3.0}, a fraction.
      if (IsInt(v)) return pl::MarkWidth{false, static_cast<double>(ToInt(v, p))};
      if (PyFloat_Check(v.ptr())) return pl::MarkWidth{true, PyFloat_AsDouble(v.ptr())};
      Raise(pl::ErrorKind::kType, p.name + " must be pixels (int) or a fraction (float)");
    // Bind does not send this kind here; it stores an empty value and leaves the Python object in
    // raw for the caller.
    case pl::ParamKind::kDestination:
      break;
  }
  return std::monostate{};
}

// The arguments of a call bound to the table's parameters: positional ones in order, the
// rest by keyword, defaults for what is left out. `raw` keeps the Python objects (for the
// destinations the binding handles itself).
struct Bound {
  // Both vectors end up with one entry per parameter, in the table's order, so an index into
  // op.params fits either. A null entry in raw means the argument was not given, which differs
  // from a given None.
  std::vector<pl::Value> values;
  std::vector<py::object> raw;
};

// Works in two passes: first each Python object is put in its slot of raw, then the slots are
// converted in table order. Mistakes in the call's shape throw Python's own kind of TypeError, and
// wrong values are reported by ToValue. It handles Python objects, so the lock must be held.
Bound Bind(const pl::OpSpec& op, const py::args& args, const py::kwargs& kwargs) {
  const std::vector<pl::ParamSpec>& params = op.params;
  // Counts the parameters before the first keyword-only one. This relies on the table listing
  // keyword-only parameters last, since counting stops at the first.
  size_t positional = 0;
  while (positional < params.size() && !params[positional].keyword_only) ++positional;
  if (args.size() > positional) {
    throw py::type_error(op.name + "() takes " + std::to_string(positional) +
                         " positional arguments but " + std::to_string(args.size()) +
                         " were given");
  }
  Bound b;
  b.raw.resize(params.size());
  // The count was checked above, so i stays within raw. The borrowed reference adds a count of its
  // own, which keeps the argument alive as long as the Bound.
  for (size_t i = 0; i < args.size(); ++i) b.raw[i] = py::reinterpret_borrow<py::object>(args[i]);
  for (const auto& [key, value] : kwargs) {
    const std::string name = py::str(key);
    size_t i = 0;
    while (i < params.size() && params[i].name != name) ++i;
    if (i == params.size())
      throw py::type_error(op.name + "() got an unexpected keyword argument '" + name + "'");
    // The slot is already filled when an argument came by position and again by keyword, as in
    // f(1, x=2) with x first.
    if (b.raw[i])
      throw py::type_error(op.name + "() got multiple values for argument '" + name + "'");
    b.raw[i] = py::reinterpret_borrow<py::object>(value);
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const pl::ParamSpec& p = params[i];
    if (!b.raw[i]) {
      if (p.required)
        throw py::type_error(op.name + "() missing required argument '" + p.name + "'");
      // A default goes in as the table holds it, without passing through ToValue, so its type in
      // the table must be the one that readers of values expect.
      b.values.push_back(p.default_value);
      continue;
    }
    // A destination skips ToValue and with it the None check, so the function that uses raw must
    // refuse unsuitable objects itself.
    b.values.push_back(p.kind == pl::ParamKind::kDestination ? pl::Value{} : ToValue(b.raw[i], p));
  }
  return b;
}

// The name must be in the table, as the pointer found is dereferenced at once. The result refers
// to the table's own entry, not to a copy.
const pl::OpSpec& Op(const char* name) { return *pl::FindOperation(name); }

// Builds Python objects, so it must run after the lock is taken back. Bytes are copied into the
// Python object, a text box becomes (width, height, baseline), and a result of another kind
// becomes None.
py::object FromResult(pl::Result result) {
  if (auto* image = std::get_if<pl::Image>(&result)) return py::cast(std::move(*image));
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&result)) {
    return py::bytes(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  if (auto* box = std::get_if<pl::TextBox>(&result))
    return py::make_tuple(box->width, box->height, box->baseline);
  return py::none();
}

// Nothing reached from the arguments may touch Python while this runs. The caller must keep self
// and v alive throughout. If Run throws, unwinding takes the lock back before the exception
// translator needs it.
pl::Result RunReleased(const pl::OpSpec& op, const pl::Image* self,
                       const std::vector<pl::Value>& v) {
  py::gil_scoped_release release;
  return pl::Run(op, self, v);
}

// A str, bytes or os.PathLike as the file system's bytes.
std::optional<std::string> PathOf(py::handle source) {
  // Plain bytes have no __fspath__ and give nullopt, so Open goes on to read them as picture data,
  // not as a file name.
  if (!PyUnicode_Check(source.ptr()) && !py::hasattr(source, "__fspath__")) return std::nullopt;
  // os.fsencode also calls __fspath__ and encodes with the file system's encoding, so names that
  // are not valid text survive the way back to the system.
  py::object encoded = py::module_::import("os").attr("fsencode")(source);
  return encoded.cast<std::string>();
}

// Copies the data into memory that C++ owns. The pipeline can then read it without the lock, even
// if a bytearray is changed or freed meanwhile.
std::shared_ptr<const std::vector<uint8_t>> BytesOf(py::handle data) {
  // A simple buffer is a contiguous one: others are refused by Python itself.
  Py_buffer view;
  if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  const auto* begin = static_cast<const uint8_t*>(view.buf);
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  try {
    bytes = std::make_shared<const std::vector<uint8_t>>(begin, begin + view.len);
  } catch (...) {
    // The view must be given back also when the copy fails to allocate: a bytearray with an open
    // view cannot be resized.
    PyBuffer_Release(&view);
    throw;
  }
  PyBuffer_Release(&view);
  return bytes;
}

// Sorts the source into a path, data in memory or a file object, in that order. Work on Python
// objects is finished before the lock is released, and the pipeline sees only C++ strings and
// bytes.
pl::Image Open(py::handle source, int64_t page) {
  if (page != 0)
    Raise(pl::ErrorKind::kValue, "only page 0 is read: the first frame or the primary image");
  if (std::optional<std::string> path = PathOf(source)) {
    py::gil_scoped_release release;
    return pl::Image::OpenFile(*path);
  }
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  // These types are named one by one instead of accepting whatever offers a buffer, so an array is
  // not mistaken for an encoded picture.
  if (PyBytes_Check(source.ptr()) || PyByteArray_Check(source.ptr()) ||
      PyMemoryView_Check(source.ptr())) {
    bytes = BytesOf(source);
  } else if (py::hasattr(source, "read")) {
    // One call without a size reads from the file's current position to its end. It runs Python
    // code, so the lock is still held.
    py::object data = source.attr("read")();
    // A file opened in text mode returns str, which is caught here.
    if (!PyBytes_Check(data.ptr()))
      throw py::type_error("the file object must be opened in binary mode");
    bytes = BytesOf(data);
  } else {
    throw py::type_error("source must be a path, bytes-like data or a binary file object");
  }
  py::gil_scoped_release release;
  return pl::Image::Open(std::move(bytes));
}

// save(): a path goes to the pipeline's atomic writer; a file object gets the bytes.
py::object Save(const pl::Image& self, const py::args& args, const py::kwargs& kwargs) {
  const pl::OpSpec& op = Op("save");
  Bound b = Bind(op, args, kwargs);
  // The indices below follow the order of the table's "save" entry: destination, format, quality,
  // lossless, strip. A change of that order must be made here too.
  const py::object& destination = b.raw[0];
  if (std::optional<std::string> path = PathOf(destination)) {
    // Fills the slot that Bind left empty for the destination, so that the pipeline finds the path
    // as an ordinary string value.
    b.values[0] = *path;
    return FromResult(RunReleased(op, &self, b.values));
  }
  if (!py::hasattr(destination, "write"))
    throw py::type_error("destination must be a path or a binary file object");
  // With a path, a format of None is handed on to the pipeline; with a file object there is no
  // path to go with it, so it must be named.
  if (std::holds_alternative<std::monostate>(b.values[1]))
    Raise(pl::ErrorKind::kValue, "give format= when saving to a file object");
  pl::EncodeOptions o;
  o.format = pl::FormatNamed(std::get<std::string>(b.values[1]));
  // A quality of None leaves the default of EncodeOptions in place.
  if (const auto* quality = std::get_if<int64_t>(&b.values[2])) o.quality = *quality;
  o.lossless = std::get<bool>(b.values[3]);
  o.strip = std::get<bool>(b.values[4]);
  std::vector<uint8_t> bytes;
  {
    // The lock is released for the encoding alone and is back at the end of the block, before
    // write is called. As the whole picture is encoded first, a failure here leaves the file
    // object untouched.
    py::gil_scoped_release release;
    bytes = pl::Encode(self, o);
  }
  destination.attr("write")(py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return py::none();
}

// Writes the call as Python would show it: a method f with a required x and a keyword-only y whose
// default is 1 gives "f(self, x, *, y=1)".
std::string Signature(const pl::OpSpec& op, bool method) {
  std::string s = op.name + "(";
  bool first = true, star = false;
  auto add = [&](const std::string& part) {
    s += (first ? "" : ", ") + part;
    first = false;
  };
  if (method) add("self");
  for (const pl::ParamSpec& p : op.params) {
    // The lone star goes in once, before the first keyword-only parameter; the comma makes both
    // actions depend on the if.
    if (p.keyword_only && !star) add("*"), star = true;
    add(p.required ? p.name : p.name + "=" + p.DefaultText());
  }
  return s + ")";
}

std::string Doc(const pl::OpSpec& op, bool method) {
  return Signature(op, method) + "\n\n" + pl::DocText(op);
}

// Called by pybind11 when Python asks the image for its buffer, for instance in numpy.asarray. The
// memory is described, not copied, and the final true marks it read-only, which is what makes the
// const_cast acceptable.
py::buffer_info PixelBuffer(const pl::Image& image) {
  std::shared_ptr<const pl::Pixels> p;
  {
    py::gil_scoped_release release;
    p = image.shared_pixels();
  }
  // Sample k of the pixel at row y, column x lies at y * stride + x * c + k, which is what the
  // three strides below express.
  const auto c = static_cast<py::ssize_t>(p->channels);
  // The image holds its pixels for as long as it lives, and the array keeps the image.
  return py::buffer_info(
      const_cast<uint8_t*>(p->data.data()), 1, "B", 3,
      {static_cast<py::ssize_t>(p->height), static_cast<py::ssize_t>(p->width), c},
      {static_cast<py::ssize_t>(p->stride()), c, py::ssize_t{1}}, true);
}

// Copies the samples one by one with the lock held, since the memory belongs to a Python object.
pl::Image FromArray(py::buffer array) {
  const py::buffer_info info = array.request();
  // These are the spellings of one unsigned byte; byte order has no meaning for a single byte.
  // Signed bytes and floats are refused rather than reinterpreted.
  if (info.format != "B" && info.format != "=B" && info.format != "<B" && info.format != "|B")
    throw py::type_error("the array must hold uint8 samples");
  if (info.ndim != 3 && info.ndim != 2)
    Raise(pl::ErrorKind::kValue, "the array must be height x width x 3 or 4 (or height x width)");
  // A two-dimensional array counts as one grey channel, and so does height x width x 1.
  const py::ssize_t channels = info.ndim == 3 ? info.shape[2] : 1;
  if (channels != 3 && channels != 4 && channels != 1)
    Raise(pl::ErrorKind::kValue, "the array must have 3 (RGB) or 4 (RGBA) channels");
  // The array's shape is (height, width), while NewPixels takes the width first. Grey input gets
  // three channels.
  pl::Pixels p = pl::NewPixels(info.shape[1], info.shape[0], channels == 4 ? 4 : 3);
  const auto* base = static_cast<const uint8_t*>(info.ptr);
  const py::ssize_t cs = info.ndim == 3 ? info.strides[2] : 0;
  for (int32_t y = 0; y < p.height; ++y) {
    uint8_t* out = p.Row(y);
    for (int32_t x = 0; x < p.width; ++x) {
      // Going by the strides makes slices work without a contiguous copy. For a[:, ::2] of an RGB
      // array strides[1] is 6, so x = 1 reads from byte 6; reversed axes have negative strides,
      // which the signed arithmetic allows.
      const uint8_t* in = base + y * info.strides[0] + x * info.strides[1];
      // Grey repeats its one sample, so 128 becomes 128, 128, 128. For a two-dimensional array cs
      // is 0 and is not used.
      for (int k = 0; k < p.channels; ++k) *out++ = channels == 1 ? in[0] : in[k * cs];
    }
  }
  return pl::Image::FromPixels(std::move(p));
}

std::string Mode(const pl::Image& image) { return image.has_alpha() ? "RGBA" : "RGB"; }

}  // namespace

void DefineImage(py::module_& m) {
  // The table's own signature line heads each docstring instead of pybind11's (*args).
  py::options options;
  options.disable_function_signatures();
  // The call returns a new reference, so it is stolen, not borrowed. With no base given the class
  // derives from Exception, so except ValueError does not catch it.
  m.attr("DecodeError") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "pictora.DecodeError", "The data is not a picture of a format we read, or it is damaged.",
      nullptr, nullptr));
  m.attr("LimitError") = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "pictora.LimitError", "The picture is over the resource limits (see set_limits).", nullptr,
      nullptr));
  // Exceptions of other types leave the lambda again, and pybind11 then tries the translators
  // registered earlier.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const pl::Error& e) {
      SetPipelineError(e);
    }
  });

  const pl::OpSpec& shadow_spec = Op("Shadow");
  // pybind11 keeps its own copy of a docstring, so the temporary strings here and below may go at
  // the end of the statement.
  py::class_<pl::Shadow> shadow(m, "Shadow", pl::DocText(shadow_spec).c_str());
  shadow.def(py::init([](const py::args& args, const py::kwargs& kwargs) {
               return pl::MakeShadow(Bind(Op("Shadow"), args, kwargs).values);
             }),
             Doc(shadow_spec, false).c_str());
  // The attributes can be read but not assigned. The colour is given as (r, g, b), without its
  // alpha.
  shadow.def_readonly("dx", &pl::Shadow::dx)
      .def_readonly("dy", &pl::Shadow::dy)
      .def_readonly("blur", &pl::Shadow::blur)
      .def_property_readonly(
          "colour",
          [](const pl::Shadow& s) { return py::make_tuple(s.colour.r, s.colour.g, s.colour.b); })
      .def_readonly("opacity", &pl::Shadow::opacity)
      .def("__repr__", [](const pl::Shadow& s) {
        return "Shadow(dx=" + std::to_string(s.dx) + ", dy=" + std::to_string(s.dy) +
               ", blur=" + std::to_string(s.blur) + ", colour=(" + std::to_string(s.colour.r) +
               ", " + std::to_string(s.colour.g) + ", " + std::to_string(s.colour.b) +
               "), opacity=" + std::to_string(s.opacity) + ")";
      });

  py::class_<pl::Image> image(m, "Image", py::buffer_protocol(),
                              "An immutable picture of 8-bit sRGB samples, R,G,B or R,G,B,A "
                              "(numpy.asarray(img) is height x width x 3 or 4, uint8, no copy). "
                              "Every operation gives a new Image.");
  // Needs the buffer_protocol tag on the class above; without it pybind11 refuses to install the
  // buffer function.
  image.def_buffer(&PixelBuffer);
  image.def_property_readonly("width", &pl::Image::width, "Width in pixels.")
      .def_property_readonly("height", &pl::Image::height, "Height in pixels.")
      .def_property_readonly(
          "size", [](const pl::Image& i) { return py::make_tuple(i.width(), i.height()); },
          "(width, height) in pixels.")
      .def_property_readonly("format", &pl::Image::format,
                             "The source's format: \"jpeg\", \"png\", \"gif\", \"bmp\", \"ico\", "
                             "\"cur\", \"webp\", \"heic\", \"avif\", \"wmf\", \"emf\"; \"\" for an "
                             "image made in memory.")
      .def_property_readonly("has_alpha", &pl::Image::has_alpha, "Whether the samples carry alpha.")
      .def_property_readonly("mode", &Mode, "\"RGB\" or \"RGBA\".")
      .def_static("from_array", &FromArray, py::arg("array"),
                  "from_array(array)\n\nAn Image of a uint8 array of height x width x 3 (RGB) "
                  "or 4 (RGBA), or height x width (grey, made RGB); the samples are copied.")
      .def("__repr__", [](const pl::Image& i) {
        // Gives, for example, <pictora.Image 640x480 jpeg>; an image made in memory has an empty
        // format and shows its size alone.
        return "<pictora.Image " + std::to_string(i.width()) + "x" + std::to_string(i.height()) +
               (i.format().empty() ? "" : " " + i.format()) + ">";
      });
  for (const pl::OpSpec& op : pl::Operations()) {
    // The other kinds are bound by hand: save takes file objects, functions have no self, and
    // Shadow is a class.
    if (op.kind == pl::OpKind::kImageOp || op.kind == pl::OpKind::kEncode) {
      // The lambda keeps this pointer for as long as the method exists, so the table's entries
      // must not move or be destroyed after import.
      const pl::OpSpec* entry = &op;
      image.def(
          op.name.c_str(),
          [entry](const pl::Image& self, const py::args& args, const py::kwargs& kwargs) {
            // Bind finishes with the lock held before RunReleased lets it go. The temporary Bound
            // lives to the end of the full expression, so its Python objects are released with the
            // lock held again.
            return FromResult(RunReleased(*entry, &self, Bind(*entry, args, kwargs).values));
          },
          Doc(op, true).c_str());
    }
  }
  image.def("save", &Save, Doc(Op("save"), true).c_str());

  m.def(
      "open",
      [](const py::args& args, const py::kwargs& kwargs) {
        // The source is taken from raw, because Open itself tells paths, data and file objects
        // apart. Bound also keeps the source alive while Open runs without the lock.
        const Bound b = Bind(Op("open"), args, kwargs);
        return Open(b.raw[0], std::get<int64_t>(b.values[1]));
      },
      Doc(Op("open"), false).c_str());
  m.def(
      "measure_text",
      [](const py::args& args, const py::kwargs& kwargs) {
        const pl::OpSpec& op = Op("measure_text");
        // There is no image to work on, hence the null self.
        return FromResult(RunReleased(op, nullptr, Bind(op, args, kwargs).values));
      },
      Doc(Op("measure_text"), false).c_str());
  m.def(
      "pipeline_table",
      [] {
        py::list ops;
        for (const pl::OpSpec& op : pl::Operations()) {
          py::list params;
          for (const pl::ParamSpec& p : op.params) {
            py::dict d;
            d["name"] = p.name, d["php_name"] = pl::PhpName(p.name);
            d["kind"] = static_cast<int>(p.kind), d["required"] = p.required;
            d["nullable"] = p.nullable, d["keyword_only"] = p.keyword_only;
            // The default is given as text, so a required parameter's None cannot be confused with
            // it. Both branches are made py::object because the conditional needs one type.
            d["default"] =
                p.required ? py::object(py::none()) : py::object(py::str(p.DefaultText()));
            d["choices"] = p.choices, d["doc"] = p.doc;
            params.append(d);
          }
          // Indexed by the value of OpKind, so the names must stay in the order of its
          // enumerators, and a new kind needs a name here.
          static const char* const kKinds[] = {"image_op", "encode", "save", "function", "class"};
          py::dict d;
          d["name"] = op.name, d["php_name"] = op.php_name;
          d["kind"] = kKinds[static_cast<int>(op.kind)];
          d["doc"] = op.doc, d["params"] = params, d["returns"] = op.returns;
          d["docstring"] =
              Doc(op, op.kind != pl::OpKind::kFunction && op.kind != pl::OpKind::kClass);
          ops.append(d);
        }
        return ops;
      },
      "The pipeline's table of operations (what pictora.Image, its stub and Pictora\\Image are "
      "made from).");
}

}  // namespace pictora::python
