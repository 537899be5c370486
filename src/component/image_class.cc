// Pictora.cImage: the members of _cImage bound to raster::cImage. Failures reach the caller.
#include "component/bound_object.h"
#include "component/classes.h"
#include "component/coerce.h"
#include "component/dispatch.h"
#include "raster/raster.h"

namespace pictora::component {
namespace {

using raster::cImage;
using Args = std::span<Variant>;
using enum MemberKind;

// Adapts script calls to raster calls: kBindings pairs a member name and kind with a function that
// reads the Variant arguments by position, calls the cImage and packs the result into a Variant.
// Members that make a new picture pass it through ObjectResult to Wrap, which gives it the same
// table, so a result can be used like the image it came from. Wrap is declared ahead of its body
// because the functions in the table need it, while its body needs the table.
ObjectPtr Wrap(std::unique_ptr<cImage> image);

Variant ObjectResult(std::unique_ptr<cImage> image) {
  return Variant::Object(Wrap(std::move(image)));
}

gdi::HDC Handle(const Variant& v) { return static_cast<gdi::HDC>(v.int32()); }

Variant Create(cImage& i, Args a) {
  return Variant::Bool(i.Create(a[0].int32(), a[1].int32(), a[2].int16()));
}

// The picture's bitmap is what the copy reads: its Handle, asked as a script host would,
// so any object with a Handle serves and one without answers 438.
Variant CopyStdPicture(cImage& i, Args a) {
  const ObjectPtr picture = a[0].object();
  // Checked before Invoke, which is given the dereferenced pointer.
  if (!picture) throw Failure(FailureCode::kNoObject);
  const Variant handle = Invoke(*picture, "Handle", kPropertyGet, {});
  int16_t bit_count = a[1].int16();
  const bool copied = i.CopyStdPicture(static_cast<gdi::HBITMAP>(ToInt32(handle)), bit_count);
  // The argument is written back even when the copy failed. A caller that passed 0 thus reads the
  // depth chosen for the copy.
  a[1] = Variant::Int16(bit_count);
  return Variant::Bool(copied);
}

Variant CopyHDC(cImage& i, Args a) {
  return Variant::Bool(i.CopyHDC(Handle(a[0]), a[1].int32(), a[2].int32(), a[3].int16(),
                                 a[4].int32(), a[5].int32()));
}

Variant CopyPalletHDC(cImage& i, Args a) { return Variant::Bool(i.CopyPalletHDC(Handle(a[0]))); }

Variant PaintHDC(cImage& i, Args a) {
  // The raster operation arrives as a signed number; the cast keeps its bits, so a code with the
  // top bit set, negative in a script, still comes through whole.
  i.PaintHDC(Handle(a[0]), a[1].int32(), a[2].int32(), static_cast<uint32_t>(a[3].int32()));
  return {};
}

Variant Hdc(cImage& i, Args) { return Variant::Int32(static_cast<int32_t>(i.hdc())); }
Variant Bits(cImage& i, Args) { return Variant::Int32(static_cast<int32_t>(i.DIBitsPtr())); }
Variant Greyscale(cImage& i, Args) { return ObjectResult(i.Greyscale()); }
Variant Resample(cImage& i, Args a) { return ObjectResult(i.Resample(a[0].int32(), a[1].int32())); }
// Anything other than kFalse counts as true, not just one particular true value.
Variant Mirror(cImage& i, Args a) { return ObjectResult(i.Mirror(a[0].boolean() != kFalse)); }
Variant Rotate(cImage& i, Args a) { return ObjectResult(i.Rotate(a[0].int32())); }

constexpr MemberBinding<cImage> kBindings[] = {
    {"Width", kPropertyGet, Get<&cImage::Width, &Variant::Int32>},
    {"Height", kPropertyGet, Get<&cImage::Height, &Variant::Int32>},
    {"BitCount", kPropertyGet, Get<&cImage::BitCount, &Variant::Int16>},
    {"hdc", kPropertyGet, Hdc},
    {"DIBitsPtr", kPropertyGet, Bits},
    {"BytesPerScanLine", kPropertyGet, Get<&cImage::BytesPerScanLine, &Variant::Int32>},
    {"Create", kMethod, Create},
    {"CopyStdPicture", kMethod, CopyStdPicture},
    {"CopyHDC", kMethod, CopyHDC},
    {"CopyPalletHDC", kMethod, CopyPalletHDC},
    {"PaintHDC", kMethod, PaintHDC},
    {"Greyscale", kMethod, Greyscale},
    {"Resample", kMethod, Resample},
    {"Mirror", kMethod, Mirror},
    {"Rotate", kMethod, Rotate},
};

ObjectPtr Wrap(std::unique_ptr<cImage> image) {
  // Null stays a null object instead of an object around nothing; Rotate relies on this for an
  // angle it does not support.
  if (!image) return nullptr;
  return std::make_shared<BoundObject<cImage>>(ImageInterface(), kBindings,
                                               std::shared_ptr<cImage>(std::move(image)));
}

}  // namespace

ObjectPtr NewImage() { return Wrap(std::make_unique<cImage>()); }

}  // namespace pictora::component
