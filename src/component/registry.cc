/*
 * Creates objects from a fixed table that pairs each class's interface, which carries its program
 * identifier, with its factory; CreateObject returns the first match and throws when there is
 * none.
 */
#include "component/registry.h"

#include "base/failure.h"
#include "base/text.h"
#include "component/classes.h"

namespace pictora::component {
namespace {

struct ClassEntry {
  const InterfaceInfo& (*interface_info)();
  ObjectPtr (*create)();
};

constexpr ClassEntry kClasses[] = {
    {ResizeInterface, NewResize},
    {JpegInterface, NewJpeg},
    {ImageInterface, NewImage},
};

}  // namespace

ObjectPtr CreateObject(std::string_view prog_id) {
  for (const ClassEntry& c : kClasses) {
    if (EqualsIgnoringAsciiCase(c.interface_info().prog_id, prog_id)) return c.create();
  }
  throw Failure(FailureCode::kCannotCreateObject);
}

}  // namespace pictora::component
