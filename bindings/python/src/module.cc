// The extension module pictora._pictora, and the notice sink that sends the component's
// notices to the logging logger "pictora" at WARNING level.
#include <pybind11/stl.h>

#include <climits>
#include <optional>

#include "base/limits.h"
#include "base/notice.h"
#include "binding.h"

namespace pictora::python {
namespace {

// Describes one parameter with plain Python values. The meaning is passed in because it comes from
// the member descriptions, not from ParamInfo.
py::dict ParamDict(const component::ParamInfo& p, std::string_view meaning) {
  py::dict d;
  d["name"] = std::string(p.name);
  d["type"] = component::TypeName(p.type);
  d["by_ref"] = p.by_ref;
  d["optional"] = p.optional;
  d["file_name"] = p.names_a_file;
  // A required parameter also shows None here, so a reader must look at "optional" to tell it from
  // a default that is None.
  d["default"] = p.optional ? FromVariant(component::DefaultOf(p)) : py::none();
  d["meaning"] = std::string(meaning);
  return d;
}

// Joins two sources: the type library's entry for the member and its description, which is looked
// up by interface and member name and may be absent.
py::dict MemberDict(const component::InterfaceInfo& i, const component::MemberInfo& m) {
  const std::optional<component::MemberDescription> about =
      component::DescribeMember(i.name, m.name);
  py::list params;
  for (size_t k = 0; k < m.params.size(); ++k) {
    // A property's value is told in its summary; a method's parameters one by one.
    const bool described = about && k < about->params.size();
    // Meanings are matched to parameters by position. With three parameters and two described, the
    // third gets an empty meaning instead of reading past the end.
    params.append(ParamDict(m.params[k], described ? about->params[k].meaning : ""));
  }
  py::dict d;
  d["name"] = std::string(m.name);
  d["kind"] = component::KindName(m.kind);
  d["dispid"] = m.dispid;
  d["params"] = params;
  d["result"] = component::TypeName(m.result);
  // A member without a description gets empty strings, so the dict has the same keys either way.
  d["summary"] = std::string(about ? about->summary : "");
  d["on_failure"] = std::string(about ? about->on_failure : "");
  return d;
}

// Makes one entry per MemberInfo, in the library's order. A name can occur in more than one entry,
// which is why the dir() listing of objects drops neighbouring repeats.
py::dict InterfaceDict(const component::InterfaceInfo& i) {
  py::list members;
  for (const component::MemberInfo& m : i.members) members.append(MemberDict(i, m));
  py::dict d;
  d["name"] = std::string(i.name);
  d["progid"] = std::string(i.prog_id);
  d["members"] = members;
  return d;
}

// The notice goes to logging with the interpreter lock taken; the sink captures nothing,
// so copies of it made on other threads touch no Python object.
void NoticeToLogging(std::string_view text) {
  // Works whether or not the calling thread already holds the lock, and on threads that Python did
  // not start.
  py::gil_scoped_acquire gil;
  try {
    // The text is passed as an argument, not as the format, so a notice with a percent sign, such
    // as "50% done", is logged as it stands.
    py::module_::import("logging").attr("getLogger")("pictora").attr("warning")(
        "%s", py::str(std::string(text)));
  } catch (py::error_already_set& e) {
    // A Python error in a logging handler must not travel into the C++ code that sent the notice.
    // It is reported through sys.unraisablehook, and the sender carries on.
    e.discard_as_unraisable("pictora notice");
  }
}

}  // namespace

// The function builds fresh lists and dicts on each call, so a script that changes the result does
// not affect the library or later calls.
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

// Both functions read the same component table: explain looks up one message, while explanations
// lists the entries for tools and documentation.
void DefineExplanations(py::module_& m) {
  m.def(
      "explain",
      [](py::object message, const std::optional<std::string>& member) -> py::object {
        // An omitted member becomes an empty name, which is how Explain is told that no particular
        // method is meant.
        const std::string who = member.value_or("");
        std::string english;
        // Must come before the test for int, because True is an int to Python and would be
        // explained as failure number 1.
        if (py::isinstance<py::bool_>(message)) throw py::type_error("give a message or a number");
        if (py::isinstance<py::int_>(message)) {
          // A number too large for 32 bits is none of the component's numbers.
          const auto number = message.cast<int64_t>();
          // The range is tested before narrowing: 4294967302 cut to 32 bits would be 6 and get the
          // explanation of another number. Outside the range english stays empty and the answer is
          // None.
          if (number >= INT32_MIN && number <= INT32_MAX)
            english = component::Explain(static_cast<int32_t>(number), who);
        } else if (py::isinstance<py::str>(message)) {
          english = component::Explain(message.cast<std::string>(), who);
        } else {
          throw py::type_error("give a message (str) or a failure number (int)");
        }
        // An empty text stands for "nothing known" whichever branch was taken, so both end in
        // None.
        if (english.empty()) return py::none();
        return py::str(english);
      },
      py::arg("message"), py::arg("member") = py::none(),
      "The English explanation of one of the component's messages: an ErrorInfo() text such as "
      "\"6:溢出\", a description, a failure number, a fixed message or a notice. With member, "
      "the method that reported it (\"AddTxtMark\"), a cause particular to that member is told. "
      "None for a text that is none of the component's messages.");
  m.def(
      "explanations",
      [] {
        py::list rows;
        for (const component::Explanation& e : component::Explanations()) {
          py::dict row;
          row["number"] = e.number;
          row["message"] = std::string(e.message);
          row["member"] = std::string(e.member);
          row["english"] = std::string(e.english);
          rows.append(row);
        }
        return rows;
      },
      "The whole table of explanations: number, message, member and English for each entry.");
}

void DefineLimits(py::module_& m) {
  m.def(
      "get_limits",
      [] {
        // Takes one copy of the limits, from which the values of the dict are read.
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
          // A limit left out is passed on with its current value, since SetLimits takes all of
          // them at once. A value below 1 becomes 0 before the change to unsigned; cast directly,
          // -5 would turn into 18446744073709551611.
          if (!value) return current;
          return *value < 1 ? uint64_t{0} : static_cast<uint64_t>(*value);
        };
        const ResourceLimits now = CurrentLimits();
        // SetLimits does the checking and answers false on refusal; the binding turns that into a
        // ValueError and does not repeat the bounds.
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

// The macro's name must match the library's file name, as Python looks for the init function under
// it. ErrorType imports the module as pictora._pictora, so it has to sit inside the package.
PYBIND11_MODULE(_pictora, m) {
  namespace py = pybind11;
  using namespace pictora::python;
  m.doc() = "Private extension module of the pictora package.";
  DefineErrors(m);
  DefineObjects(m);
  DefineTypeLibrary(m);
  DefineExplanations(m);
  DefineLimits(m);
  DefineImage(m);
  // Installed after the definitions, so an import that fails in one of them leaves the sink
  // unchanged.
  pictora::SetNoticeSink(NoticeToLogging);
  // Before the interpreter goes, notices go back to standard error.
  py::module_::import("atexit").attr("register")(
      py::cpp_function([] { pictora::SetNoticeSink({}); }));
}
