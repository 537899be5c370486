#include "platform/picture/hevc_planes.h"

#include <dlfcn.h>
#include <libde265/de265.h>

#include <cstdlib>
#include <cstring>

namespace pictora::picture {
namespace {

// The libde265 functions the planes are made with, resolved once by ClearNewHevcPictures.
struct De265 {
  decltype(&de265_get_default_image_allocation_functions) defaults;
  decltype(&de265_set_image_plane) set_plane;
  decltype(&de265_get_image_plane_user_data) plane_block;
  decltype(&de265_get_chroma_format) chroma;
  decltype(&de265_get_bits_per_pixel) bits;
};
De265 de265{};  // set once, before any decoder exists; only read after that

constexpr size_t kPastTheEnd = 16;

// Frees the planes and empties their slots: libde265 may call this again for a picture
// whose planes could not all be made.
void ReleasePlanes(de265_decoder_context*, de265_image* image, void*) {
  for (int channel = 0; channel < 3; ++channel) {
    std::free(de265.plane_block(image, channel));
    de265.set_plane(image, channel, nullptr, 0, nullptr);
  }
}

// Planes as libde265's own allocation makes them (rows a multiple of `alignment` samples,
// 16-byte aligned, chroma subsampled as the format says, 16 bytes to spare after the last
// row for its vector loads), but cleared.
int GetClearedPlanes(de265_decoder_context*, de265_image_spec* layout, de265_image* image, void*) {
  const de265_chroma chroma = de265.chroma(image);
  const int planes = chroma == de265_chroma_mono ? 1 : 3;
  for (int channel = 0; channel < 3; ++channel)
    de265.set_plane(image, channel, nullptr, 0, nullptr);
  for (int channel = 0; channel < planes; ++channel) {
    const bool sub_x = channel > 0 && chroma != de265_chroma_444;
    const bool sub_y = channel > 0 && chroma == de265_chroma_420;
    const int width = sub_x ? layout->width / 2 : layout->width;
    const int height = sub_y ? layout->height / 2 : layout->height;
    const int alignment = layout->alignment > 0 ? layout->alignment : 1;
    const int stride = (width + alignment - 1) / alignment * alignment;  // in samples
    const int bits = de265.bits(image, channel);
    if (width <= 0 || height <= 0 || bits < 8 || bits > 16) {
      ReleasePlanes(nullptr, image, nullptr);
      return 0;
    }
    const int row_bytes = stride * ((bits + 7) / 8);
    const size_t bytes = static_cast<size_t>(row_bytes) * height + kPastTheEnd;
    void* block = nullptr;
    if (posix_memalign(&block, 16, bytes) != 0) {
      ReleasePlanes(nullptr, image, nullptr);
      return 0;
    }
    std::memset(block, 0, bytes);
    de265.set_plane(image, channel, block, row_bytes, block);  // the call takes bytes
  }
  return 1;
}

template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

}  // namespace

void ClearNewHevcPictures() {
  void* library = dlopen(PICTORA_DE265_SONAME, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return;
  De265 found{};
  const bool complete =
      Resolve(library, "de265_get_default_image_allocation_functions", &found.defaults) &&
      Resolve(library, "de265_set_image_plane", &found.set_plane) &&
      Resolve(library, "de265_get_image_plane_user_data", &found.plane_block) &&
      Resolve(library, "de265_get_chroma_format", &found.chroma) &&
      Resolve(library, "de265_get_bits_per_pixel", &found.bits);
  if (complete) {
    de265 = found;
    // libde265 copies its defaults into every decoder it makes. They are a plain variable of
    // the library, handed out as const only because they are shared: they take these
    // functions once, before libheif makes its first decoder.
    auto* defaults = const_cast<de265_image_allocation*>(found.defaults());
    defaults->get_buffer = GetClearedPlanes;
    defaults->release_buffer = ReleasePlanes;
  }
  dlclose(library);  // the reference RTLD_NOLOAD took; libheif keeps the library loaded
}

}  // namespace pictora::picture
