// Fuzz target: what the PHP extension does with a page's bytes before the component sees
// them, and with the component's strings on their way back: text in one of the code pages
// converted to UTF-8 and back, strings converted to every automation type and the
// results to strings again, variant arithmetic and comparison on them, and file names
// through a path map. Every failure must be a ComError; nothing may crash, leak or read
// outside its memory, and what comes back from a page's bytes is always valid UTF-8.
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "code_pages.h"
#include "content.h"
#include "errors.h"
#include "fuzz_input.h"
#include "paths.h"
#include "variant_math.h"

using namespace pictora;
using namespace pictora::php;

namespace {

constexpr uint32_t kPages[] = {936, 54936, 950, 932, 949, 1252, 1258, 28591, 28605, 51932, 65001};
constexpr uint16_t kTypes[] = {vt::kEmpty,    vt::kNull,     vt::kI1,     vt::kUi1,   vt::kI2,
                               vt::kUi2,      vt::kI4,       vt::kUi4,    vt::kI8,    vt::kUi8,
                               vt::kInt,      vt::kUint,     vt::kR4,     vt::kR8,    vt::kCy,
                               vt::kDate,     vt::kBstr,     vt::kBool,   vt::kError, vt::kBytes,
                               vt::kVariants, vt::kDispatch, vt::kDecimal};

template <class Work>
void Expect(Work&& work) {
  try {
    work();
  } catch (const ComError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint32_t page = kPages[in.Choice(std::size(kPages))];
  const std::string bytes = in.Bytes(256);
  if (const auto utf8 = PageToUtf8(bytes, page)) {
    if (!IsValidUtf8(*utf8)) std::abort();
    Utf8ToPage(*utf8, page);
  }
  Utf8ToPage(bytes, page);  // the component's strings need not be valid UTF-8

  const Content text = Content::Text(bytes);
  const uint16_t type = kTypes[in.Choice(std::size(kTypes))];
  Expect([&] {
    const Content converted = ChangeType(text, type);
    Expect([&] { ChangeType(converted, vt::kBstr); });
    Expect([&] { ToComponent(converted); });
  });
  const Content number = Content::Real(vt::kR8, in.Double());
  Expect([&] { ChangeType(number, kTypes[in.Choice(std::size(kTypes))]); });
  const auto op = static_cast<BinaryOp>(in.Choice(13));
  Expect([&] { Binary(op, text, number); });
  Expect([&] { Binary(op, number, text); });
  Expect([&] { Unary(static_cast<UnaryOp>(in.Choice(5)), text); });
  Round(number, in.Number());
  Expect([&] { Compare(text, number, in.Choice(2) == 1); });

  if (const auto map = ParsePathMap(in.Bytes(64))) MapWindowsPath(in.Bytes(128), *map);
  return 0;
}
