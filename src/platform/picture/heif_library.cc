#include "platform/picture/heif_library.h"

#include <dlfcn.h>

#include <optional>

#include "platform/picture/hevc_planes.h"

namespace pictora::picture {
namespace {

// Every function, or nothing: a library without one of them is not the one built against.
std::optional<HeifLibrary> Load() {
  void* library = dlopen(PICTORA_HEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  HeifLibrary heif{};
  bool complete = true;
#define PICTORA_HEIF_FUNCTION(name)                                                    \
  heif.name = reinterpret_cast<decltype(&heif_##name)>(dlsym(library, "heif_" #name)); \
  complete = complete && heif.name != nullptr;
#include "platform/picture/heif_functions.inc"
#undef PICTORA_HEIF_FUNCTION
  if (!complete) {
    dlclose(library);
    return std::nullopt;
  }
  ClearNewHevcPictures();
  return heif;  // the library stays loaded for the life of the process, as a linked one would
}

}  // namespace

const HeifLibrary* Heif() {
  static const std::optional<HeifLibrary> library = Load();  // initialised once, thread-safe
  return library ? &*library : nullptr;
}

}  // namespace pictora::picture
