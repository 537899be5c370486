// Pictora.cJpeg: the members of _cJpeg bound to jpeg::cJpeg. Its failures reach the caller.
#include "component/bound_object.h"
#include "component/classes.h"
#include "jpeg/cjpeg.h"

namespace pictora::component {
namespace {

using jpeg::cJpeg;
using Args = std::span<Variant>;
using enum MemberKind;

// The six arguments are passed on in their declared order. All are Int32, so the compiler would
// not notice two of them swapped.
Variant SetSamplingFrequencies(cJpeg& j, Args a) {
  j.SetSamplingFrequencies(a[0].int32(), a[1].int32(), a[2].int32(), a[3].int32(), a[4].int32(),
                           a[5].int32());
  return {};
}

// The device context arrives as an Int32, since a variant has no handle type here, and is cast
// back before the call.
Variant SampleHDC(cJpeg& j, Args a) {
  const auto hdc = static_cast<gdi::HDC>(a[0].int32());
  return Variant::Int32(j.SampleHDC(hdc, a[1].int32(), a[2].int32(), a[3].int32(), a[4].int32()));
}

Variant SaveFile(cJpeg& j, Args a) { return Variant::Int32(j.SaveFile(a[0].string())); }

// Quality and Comment have two rows each, told apart by kind: Put passes the first argument to the
// setter, Get wraps the getter's result. SaveBinary takes no arguments, so Get serves it too.
constexpr MemberBinding<cJpeg> kBindings[] = {
    {"Quality", kPropertyPut, Put<&cJpeg::SetQuality, &Variant::int32>},
    {"Quality", kPropertyGet, Get<&cJpeg::Quality, &Variant::Int32>},
    {"SetSamplingFrequencies", kMethod, SetSamplingFrequencies},
    {"SampleHDC", kMethod, SampleHDC},
    {"Comment", kPropertyPut, Put<&cJpeg::SetComment, &Variant::string>},
    {"Comment", kPropertyGet, Get<&cJpeg::Comment, &Variant::String>},
    {"SaveFile", kMethod, SaveFile},
    {"SaveBinary", kMethod, Get<&cJpeg::SaveBinary, &Variant::Bytes>},
};

}  // namespace

// Each call makes a new cJpeg, so settings such as Quality are not shared between objects.
ObjectPtr NewJpeg() {
  return std::make_shared<BoundObject<cJpeg>>(JpegInterface(), kBindings,
                                              std::make_shared<cJpeg>());
}

}  // namespace pictora::component
