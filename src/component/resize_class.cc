// Pictora.Resize: the members of _Resize bound to facade::Resize. The watermark and
// diagnostic members are not bound yet and answer 438.
#include "component/bound_object.h"
#include "component/classes.h"

#ifdef PICTORA_HAVE_FACADE
#include "facade/resize.h"
#endif

namespace pictora::component {

#ifdef PICTORA_HAVE_FACADE
namespace {

using facade::Resize;
using Args = std::span<Variant>;
using enum MemberKind;

Variant FromBinaryResult(facade::BinaryResult result) {
  switch (result.kind) {
    case facade::BinaryResult::Kind::kBytes: return Variant::Bytes(std::move(result.bytes));
    case facade::BinaryResult::Kind::kZero: return Variant::Int16(0);
    case facade::BinaryResult::Kind::kEmpty: break;
  }
  return {};
}

Variant GetSourceInfo(Resize& r, Args a) {
  int32_t width = 0;
  int32_t height = 0;
  const int32_t result = r.GetSourceInfo(width, height);
  if (result == 1) {
    a[0] = Variant::Int32(width);
    a[1] = Variant::Int32(height);
  }
  return Variant::Int32(result);
}

constexpr MemberBinding<Resize> kBindings[] = {
    {"Quality", kPropertyPut, [](Resize& r, Args a) { r.SetQuality(a[0].int32()); return Variant(); }},
    {"TxtMarkFont", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkFont(a[0].string()); return Variant(); }},
    {"TxtMarkWidth", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkWidth(a[0].int32()); return Variant(); }},
    {"TxtMarkHeight", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkHeight(a[0].int32()); return Variant(); }},
    {"MarkRotate", kPropertyPut, [](Resize& r, Args a) { r.SetMarkRotate(a[0].int32()); return Variant(); }},
    {"TxtMarkItalic", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkItalic(a[0].boolean()); return Variant(); }},
    {"TxtMarkUnderline", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkUnderline(a[0].boolean()); return Variant(); }},
    {"TxtMarkStrikethrough", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkStrikethrough(a[0].boolean()); return Variant(); }},
    {"TxtMarkBond", kPropertyPut, [](Resize& r, Args a) { r.SetTxtMarkBond(a[0].boolean()); return Variant(); }},
    {"LoadSoucePic", kMethod, [](Resize& r, Args a) { r.LoadSoucePic(a[0].string()); return Variant(); }},
    {"LoadImgMarkPic", kMethod, [](Resize& r, Args a) { r.LoadImgMarkPic(a[0].string()); return Variant(); }},
    {"OutputSpic", kMethod, [](Resize& r, Args a) {
       return Variant::Int32(r.OutputSpic(a[0].string(), a[1].single(), a[2].single(), a[3].int32()));
     }},
    {"OutputBinary", kMethod, [](Resize& r, Args a) {
       return FromBinaryResult(r.OutputBinary(a[0].int32(), a[1].int32(), a[2].int32()));
     }},
    {"CropImage", kMethod, [](Resize& r, Args a) {
       return Variant::Int32(
           r.CropImage(a[0].string(), a[1].int32(), a[2].int32(), a[3].int32(), a[4].int32()));
     }},
    {"RotateImg", kMethod, [](Resize& r, Args a) {
       return Variant::Int32(r.RotateImg(a[0].string(), a[1].int32(), a[2].int32(), a[3].boolean()));
     }},
    {"GetSourceInfo", kMethod, GetSourceInfo},
    {"ErrorInfo", kMethod, [](Resize& r, Args) { return Variant::String(r.ErrorInfo()); }},
    {"CopyRight", kMethod, [](Resize& r, Args) { return Variant::String(r.CopyRight()); }},
    {"Free", kMethod, [](Resize& r, Args) { return Variant::Int32(r.Free()); }},
    {"OnStartPage", kMethod, [](Resize& r, Args) { r.OnStartPage(); return Variant(); }},
};

}  // namespace

ObjectPtr NewResize() {
  return std::make_shared<BoundObject<Resize>>(ResizeInterface(), kBindings,
                                               std::make_shared<Resize>());
}
#else
ObjectPtr NewResize() { return NewUnboundObject(ResizeInterface()); }
#endif

}  // namespace pictora::component
