// Pictora.Resize: the members of _Resize bound to facade::Resize. The members not bound
// here answer 438.
#include "component/bound_object.h"
#include "component/classes.h"
#include "facade/resize.h"

namespace pictora::component {
namespace {

using facade::Resize;
using Args = std::span<Variant>;
using enum MemberKind;

// kZero becomes a 16-bit 0, while kEmpty leaves the switch for the empty variant at the end, so a
// script can tell the three outcomes apart by type.
Variant FromBinaryResult(facade::BinaryResult result) {
  switch (result.kind) {
    case facade::BinaryResult::Kind::kBytes:
      return Variant::Bytes(std::move(result.bytes));
    case facade::BinaryResult::Kind::kZero:
      return Variant::Int16(0);
    case facade::BinaryResult::Kind::kEmpty:
      break;
  }
  return {};
}

// The accessors do not convert: single() on a 32-bit integer throws std::bad_variant_access.
// Indexes and accessors must therefore follow kOutputSpic in the type library, where w and h are
// singles; OutputBinary declares them as 32-bit integers.
Variant OutputSpic(Resize& r, Args a) {
  return Variant::Int32(r.OutputSpic(a[0].string(), a[1].single(), a[2].single(), a[3].int32()));
}

Variant OutputBinary(Resize& r, Args a) {
  return FromBinaryResult(r.OutputBinary(a[0].int32(), a[1].int32(), a[2].int32()));
}

Variant CropImage(Resize& r, Args a) {
  return Variant::Int32(
      r.CropImage(a[0].string(), a[1].int32(), a[2].int32(), a[3].int32(), a[4].int32()));
}

// a.size() goes unchecked because Object::Call is promised one argument per parameter. A script
// that passes just the five required arguments still arrives here with eleven, a[5] to a[10]
// holding 100, 0, 100, 45, 0 and 0.
Variant AddTxtMark(Resize& r, Args a) {
  return Variant::Int32(r.AddTxtMark(a[0].string(), a[1].string(), a[2].int32(), a[3].int32(),
                                     a[4].int32(), a[5].int32(), a[6].int32(), a[7].int32(),
                                     a[8].int32(), a[9].int32(), a[10].int32()));
}

Variant AddImgMark(Resize& r, Args a) {
  return Variant::Int32(r.AddImgMark(a[0].string(), a[1].int32(), a[2].int32(), a[3].int32(),
                                     a[4].int32(), a[5].string()));
}

Variant AddImgMarkByPng(Resize& r, Args a) {
  return Variant::Int32(
      r.AddImgMarkByPng(a[0].string(), a[1].string(), a[2].int32(), a[3].int32(), a[4].int32()));
}

// boolean() hands on the 16-bit value, -1 or 0; an omitted autoSize arrives as -1.
Variant RotateImg(Resize& r, Args a) {
  return Variant::Int32(r.RotateImg(a[0].string(), a[1].int32(), a[2].int32(), a[3].boolean()));
}

// The method is a template argument, so each instantiation is a plain function that fits the
// binding table. The methods given must share one parameter list, as DebugInfo and Test2 do.
template <auto Method>
Variant Diagnostic(Resize& r, Args a) {
  return Variant::Int32(
      (r.*Method)(a[0].string(), a[1].string(), a[2].int32(), a[3].int32(), a[4].int32()));
}

Variant GetSourceInfo(Resize& r, Args a) {
  int32_t width = 0;
  int32_t height = 0;
  const int32_t result = r.GetSourceInfo(width, height);
  // The caller's two variables change when the result is 1; otherwise they keep what they held,
  // not the zeros above.
  if (result == 1) {
    a[0] = Variant::Int32(width);
    a[1] = Variant::Int32(height);
  }
  return Variant::Int32(result);
}

// Put and Get also serve methods of the same shape: LoadSoucePic takes one string like a setter,
// and ErrorInfo returns a value without arguments like a getter.
constexpr MemberBinding<Resize> kBindings[] = {
    {"Quality", kPropertyPut, Put<&Resize::SetQuality, &Variant::int32>},
    {"TxtMarkFont", kPropertyPut, Put<&Resize::SetTxtMarkFont, &Variant::string>},
    {"TxtMarkWidth", kPropertyPut, Put<&Resize::SetTxtMarkWidth, &Variant::int32>},
    {"TxtMarkHeight", kPropertyPut, Put<&Resize::SetTxtMarkHeight, &Variant::int32>},
    {"MarkRotate", kPropertyPut, Put<&Resize::SetMarkRotate, &Variant::int32>},
    {"TxtMarkItalic", kPropertyPut, Put<&Resize::SetTxtMarkItalic, &Variant::boolean>},
    {"TxtMarkUnderline", kPropertyPut, Put<&Resize::SetTxtMarkUnderline, &Variant::boolean>},
    {"TxtMarkStrikethrough", kPropertyPut,
     Put<&Resize::SetTxtMarkStrikethrough, &Variant::boolean>},
    {"TxtMarkBond", kPropertyPut, Put<&Resize::SetTxtMarkBond, &Variant::boolean>},
    {"LoadSoucePic", kMethod, Put<&Resize::LoadSoucePic, &Variant::string>},
    {"LoadImgMarkPic", kMethod, Put<&Resize::LoadImgMarkPic, &Variant::string>},
    {"OutputSpic", kMethod, OutputSpic},
    {"OutputBinary", kMethod, OutputBinary},
    {"CropImage", kMethod, CropImage},
    {"AddTxtMark", kMethod, AddTxtMark},
    {"AddImgMark", kMethod, AddImgMark},
    {"AddImgMarkByPng", kMethod, AddImgMarkByPng},
    {"RotateImg", kMethod, RotateImg},
    {"DebugInfo", kMethod, Diagnostic<&Resize::DebugInfo>},
    {"Test2", kMethod, Diagnostic<&Resize::Test2>},
    {"GetSourceInfo", kMethod, GetSourceInfo},
    {"ErrorInfo", kMethod, Get<&Resize::ErrorInfo, &Variant::String>},
    {"CopyRight", kMethod, Get<&Resize::CopyRight, &Variant::String>},
    {"Free", kMethod, Get<&Resize::Free, &Variant::Int32>},
    {"OnStartPage", kMethod,
     [](Resize& r, Args) {
       r.OnStartPage();
       return Variant();
     }},
};

}  // namespace

ObjectPtr NewResize() {
  return std::make_shared<BoundObject<Resize>>(ResizeInterface(), kBindings,
                                               std::make_shared<Resize>());
}

}  // namespace pictora::component
