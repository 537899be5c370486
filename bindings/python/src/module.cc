// The extension module pictora._pictora, and the notice sink that sends the component's
// notices to the logging logger "pictora" at WARNING level.
#include <pybind11/stl.h>

#include <optional>

#include "base/limits.h"
#include "base/notice.h"
#include "binding.h"

namespace pictora::python {
namespace {

py::dict ParamDict(const component::ParamInfo& p) {
  py::dict d;
  d["name"] = std::string(p.name);
  d["type"] = component::TypeName(p.type);
  d["by_ref"] = p.by_ref;
  d["optional"] = p.optional;
  d["file_name"] = component::NamesAFile(p);
  d["default"] = p.optional ? FromVariant(component::DefaultOf(p)) : py::none();
  return d;
}

py::dict MemberDict(const component::MemberInfo& m) {
  py::list params;
  for (const component::ParamInfo& p : m.params) params.append(ParamDict(p));
  py::dict d;
  d["name"] = std::string(m.name);
  d["kind"] = component::KindName(m.kind);
  d["dispid"] = m.dispid;
  d["params"] = params;
  d["result"] = component::TypeName(m.result);
  return d;
}

py::dict InterfaceDict(const component::InterfaceInfo& i) {
  py::list members;
  for (const component::MemberInfo& m : i.members) members.append(MemberDict(m));
  py::dict d;
  d["name"] = std::string(i.name);
  d["progid"] = std::string(i.prog_id);
  d["members"] = members;
  return d;
}

// The notice goes to logging with the interpreter lock taken; the sink captures nothing,
// so copies of it made on other threads touch no Python object.
void NoticeToLogging(std::string_view text) {
  py::gil_scoped_acquire gil;
  try {
    py::module_::import("logging").attr("getLogger")("pictora").attr("warning")(
        "%s", py::str(std::string(text)));
  } catch (py::error_already_set& e) {
    e.discard_as_unraisable("pictora notice");
  }
}

}  // namespace

void DefineTypeLibrary(py::module_& m) {
  m.def(
      "type_library",
      [] {
        const component::TypeLibrary& lib = component::PictoraTypeLibrary();
        py::list interfaces;
        for (const component::InterfaceInfo& i : lib.interfaces)
          interfaces.append(InterfaceDict(i));
        py::dict d;
        d["name"] = std::string(lib.name);
        d["help"] = std::string(lib.help_text);
        d["version"] = py::make_tuple(lib.major_version, lib.minor_version);
        d["interfaces"] = interfaces;
        // Interfaces of the platform that scripts meet (picture objects), outside the library.
        py::list platform;
        platform.append(InterfaceDict(component::PictureInterface()));
        d["platform_interfaces"] = platform;
        return d;
      },
      "The type library: its name, help text, version and every member of its interfaces.");
}

void DefineLimits(py::module_& m) {
  m.def(
      "get_limits",
      [] {
        const ResourceLimits limits = CurrentLimits();
        py::dict d;
        d["max_pixels"] = limits.max_pixels;
        d["max_bitmap_bytes"] = limits.max_bitmap_bytes;
        d["max_scans"] = limits.max_scans;
        return d;
      },
      "The resource limits in force for the whole process: pixels of a picture read, bytes of a "
      "bitmap made, scans of a JPEG.");
  m.def(
      "set_limits",
      [](std::optional<int64_t> max_pixels, std::optional<int64_t> max_bitmap_bytes,
         std::optional<int64_t> max_scans) {
        // Below 1 or above the default: refused; a value too large for 64 bits is a TypeError.
        auto take = [](std::optional<int64_t> value, uint64_t current) {
          if (!value) return current;
          return *value < 1 ? uint64_t{0} : static_cast<uint64_t>(*value);
        };
        const ResourceLimits now = CurrentLimits();
        if (!SetLimits(take(max_pixels, now.max_pixels),
                       take(max_bitmap_bytes, now.max_bitmap_bytes),
                       take(max_scans, now.max_scans))) {
          throw py::value_error(
              "each limit must be at least 1 and at most its default (see get_limits)");
        }
      },
      py::kw_only(), py::arg("max_pixels") = py::none(), py::arg("max_bitmap_bytes") = py::none(),
      py::arg("max_scans") = py::none(),
      "Lowers the resource limits for the whole process (a limit left out stays as it is). A "
      "limit may be set back up to its default, never past it: max_pixels 256,000,000, "
      "max_bitmap_bytes 1 GiB, max_scans 100. Over a limit a picture is no picture and a bitmap "
      "is not made (failure 7).");
}

}  // namespace pictora::python

PYBIND11_MODULE(_pictora, m) {
  namespace py = pybind11;
  using namespace pictora::python;
  m.doc() = "Private extension module of the pictora package.";
  DefineErrors(m);
  DefineObjects(m);
  DefineTypeLibrary(m);
  DefineLimits(m);
  DefineImage(m);
  pictora::SetNoticeSink(NoticeToLogging);
  // Before the interpreter goes, notices go back to standard error.
  py::module_::import("atexit").attr("register")(
      py::cpp_function([] { pictora::SetNoticeSink({}); }));
}
