// Pictora.cJpeg: the members of _cJpeg bound to jpeg::cJpeg. Its failures reach the caller.
#include "component/bound_object.h"
#include "component/classes.h"

#ifdef PICTORA_HAVE_JPEG
#include "jpeg/cjpeg.h"
#endif

namespace pictora::component {

#ifdef PICTORA_HAVE_JPEG
namespace {

using jpeg::cJpeg;
using Args = std::span<Variant>;
using enum MemberKind;

gdi::HDC AsHandle(const Variant& v) { return static_cast<gdi::HDC>(v.int32()); }

constexpr MemberBinding<cJpeg> kBindings[] = {
    {"Quality", kPropertyPut, [](cJpeg& j, Args a) { j.SetQuality(a[0].int32()); return Variant(); }},
    {"Quality", kPropertyGet, [](cJpeg& j, Args) { return Variant::Int32(j.Quality()); }},
    {"SetSamplingFrequencies", kMethod, [](cJpeg& j, Args a) {
       j.SetSamplingFrequencies(a[0].int32(), a[1].int32(), a[2].int32(), a[3].int32(),
                                a[4].int32(), a[5].int32());
       return Variant();
     }},
    {"SampleHDC", kMethod, [](cJpeg& j, Args a) {
       return Variant::Int32(
           j.SampleHDC(AsHandle(a[0]), a[1].int32(), a[2].int32(), a[3].int32(), a[4].int32()));
     }},
    {"Comment", kPropertyPut, [](cJpeg& j, Args a) { j.SetComment(a[0].string()); return Variant(); }},
    {"Comment", kPropertyGet, [](cJpeg& j, Args) { return Variant::String(j.Comment()); }},
    {"SaveFile", kMethod, [](cJpeg& j, Args a) { return Variant::Int32(j.SaveFile(a[0].string())); }},
    {"SaveBinary", kMethod, [](cJpeg& j, Args) { return Variant::Bytes(j.SaveBinary()); }},
};

}  // namespace

ObjectPtr NewJpeg() {
  return std::make_shared<BoundObject<cJpeg>>(JpegInterface(), kBindings,
                                              std::make_shared<cJpeg>());
}
#else
ObjectPtr NewJpeg() { return NewUnboundObject(JpegInterface()); }
#endif

}  // namespace pictora::component
