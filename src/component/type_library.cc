/*
 * Builds the component's interfaces as compile-time tables and hands them out by reference. Small
 * helpers make the parameters, arrays of parameters are attached to members, members to
 * interfaces, and the interfaces to the library. The links are spans and string views that own
 * nothing, so each table must have static storage and be defined before the one that refers to it.
 * A parameter's default is kept as a plain type, number and text, and DefaultOf turns it into a
 * variant when one is needed. Parameter order and types here are a contract with the adapters that
 * read arguments by index.
 */
#include "component/type_library.h"

#include "component/coerce.h"
#include "facade/resize.h"

namespace pictora::component {
namespace {

using enum VarType;
using enum MemberKind;

constexpr ParamInfo In(std::string_view name, VarType type) { return {name, type}; }
constexpr ParamInfo ByRef(std::string_view name, VarType type) { return {name, type, true}; }
// The two flags are positional, by-reference first and optional second. Opt("nShadeAngle", kInt32,
// 45) gives by_ref false, optional true and the default {kInt32, 45} with no text.
constexpr ParamInfo Opt(std::string_view name, VarType type, int32_t number) {
  return {name, type, false, true, {type, number, {}}};
}
constexpr ParamInfo OptRef(std::string_view name, VarType type, int32_t number) {
  return {name, type, true, true, {type, number, {}}};
}
// The kString tag makes DefaultOf return a string even when the text has no characters. With
// kEmpty it would return an empty variant, which string() cannot read.
constexpr ParamInfo OptText(std::string_view name, std::string_view text) {
  return {name, kString, false, true, {kString, 0, text}};
}
// The number stored for true is -1, the script host's True, not 1.
constexpr ParamInfo OptBool(std::string_view name, bool value) {
  return {name, kBool, false, true, {kBool, value ? kTrue : kFalse, {}}};
}
// A string parameter that names a file the call reads, or one it writes.
constexpr ParamInfo Reads(ParamInfo param) {
  // The parameter is a copy, so Reads can wrap the result of In or OptText and keep its other
  // settings, such as the optional flag of MaskFile.
  param.names_a_file = true;
  return param;
}
// Both flags are set because writes_the_file has a meaning just for a parameter that names a file.
constexpr ParamInfo Writes(ParamInfo param) {
  param.names_a_file = true;
  param.writes_the_file = true;
  return param;
}

// ---- _Resize ----
constexpr ParamInfo kLongValue[] = {In("value", kInt32)};
constexpr ParamInfo kStringValue[] = {In("value", kString)};
constexpr ParamInfo kBoolValue[] = {In("value", kBool)};
constexpr ParamInfo kFilePath[] = {Reads(In("FilePath", kString))};
constexpr ParamInfo kOutputSpic[] = {Writes(In("strOutputPic", kString)), In("w", kSingle),
                                     In("h", kSingle), In("lngType", kInt32)};
constexpr ParamInfo kOutputBinary[] = {In("w", kInt32), In("h", kInt32), In("lngType", kInt32)};
constexpr ParamInfo kCropImage[] = {Writes(In("TargetFile", kString)), In("lLeft", kInt32),
                                    In("lTop", kInt32), In("lWidth", kInt32),
                                    In("lHeight", kInt32)};
// lTop comes before lLeft, the reverse of kCropImage. The adapter passes arguments on by position,
// so swapping the two here would change no type and raise no error, yet mislead callers about
// which number is which.
constexpr ParamInfo kAddTxtMark[] = {Writes(In("TargetFile", kString)),
                                     In("strText", kString),
                                     In("TextColor", kInt32),
                                     In("lTop", kInt32),
                                     In("lLeft", kInt32),
                                     Opt("nTxtOpacity", kInt32, 100),
                                     Opt("nShadeColor", kInt32, 0),
                                     Opt("nShadeOpacity", kInt32, 100),
                                     Opt("nShadeAngle", kInt32, 45),
                                     Opt("nShadeDistance", kInt32, 0),
                                     Opt("nShadeBlur", kInt32, 0)};
constexpr ParamInfo kAddImgMark[] = {
    Writes(In("TargetFile", kString)), In("lTop", kInt32),     In("lLeft", kInt32),
    In("TransColor", kInt32),          In("nOpacity", kInt32), Reads(OptText("MaskFile", ""))};
constexpr ParamInfo kAddImgMarkByPng[] = {Writes(In("TargetFile", kString)),
                                          Reads(In("pngFile", kString)), In("lTop", kInt32),
                                          In("lLeft", kInt32), In("nOpacity", kInt32)};
constexpr ParamInfo kRotateImg[] = {Writes(In("TargetFile", kString)), In("nAngle", kInt32),
                                    In("bgColor", kInt32), OptBool("autoSize", true)};
// Serves both DebugInfo and Test2. The first path is read and the second written, so a host that
// maps paths must treat the two differently.
constexpr ParamInfo kDebugInfo[] = {Reads(In("srcFile", kString)), Writes(In("SaveFile", kString)),
                                    In("crMask", kInt32), In("desDC", kInt32),
                                    In("BlurValue", kInt32)};
// The kVariant type lets the callee replace whatever the caller's variable held with a 32-bit
// integer.
constexpr ParamInfo kGetSourceInfo[] = {ByRef("Width", kVariant), ByRef("Height", kVariant)};
constexpr ParamInfo kOnStartPage[] = {ByRef("PassedScriptingContext", kObject)};

// Each parameter type must match the accessor its adapter uses in resize_class.cc; changing kInt32
// to kSingle here alone would make int32() throw there. OutputBinary is declared kVariant because
// its result may be bytes, an integer or empty.
constexpr MemberInfo kResizeMembers[] = {
    {"Quality", kPropertyPut, 1, kLongValue, kVoid},
    {"TxtMarkFont", kPropertyPut, 2, kStringValue, kVoid},
    {"TxtMarkWidth", kPropertyPut, 3, kLongValue, kVoid},
    {"TxtMarkHeight", kPropertyPut, 4, kLongValue, kVoid},
    {"MarkRotate", kPropertyPut, 5, kLongValue, kVoid},
    {"TxtMarkItalic", kPropertyPut, 6, kBoolValue, kVoid},
    {"TxtMarkUnderline", kPropertyPut, 7, kBoolValue, kVoid},
    {"TxtMarkStrikethrough", kPropertyPut, 8, kBoolValue, kVoid},
    {"TxtMarkBond", kPropertyPut, 9, kBoolValue, kVoid},
    {"LoadSoucePic", kMethod, 10, kFilePath, kVariant},
    {"LoadImgMarkPic", kMethod, 11, kFilePath, kVariant},
    {"OutputSpic", kMethod, 12, kOutputSpic, kInt32},
    {"OutputBinary", kMethod, 13, kOutputBinary, kVariant},
    {"CropImage", kMethod, 14, kCropImage, kInt32},
    {"AddTxtMark", kMethod, 15, kAddTxtMark, kInt32},
    {"AddImgMark", kMethod, 16, kAddImgMark, kInt32},
    {"AddImgMarkByPng", kMethod, 17, kAddImgMarkByPng, kInt32},
    {"RotateImg", kMethod, 18, kRotateImg, kInt32},
    {"DebugInfo", kMethod, 19, kDebugInfo, kInt32},
    {"Test2", kMethod, 20, kDebugInfo, kInt32},
    {"GetSourceInfo", kMethod, 21, kGetSourceInfo, kInt32},
    {"ErrorInfo", kMethod, 22, {}, kString},
    {"CopyRight", kMethod, 23, {}, kString},
    {"Free", kMethod, 24, {}, kInt32},
    {"OnStartPage", kMethod, 25, kOnStartPage, kVoid},
};

// ---- _cJpeg ----
constexpr ParamInfo kSamplingFrequencies[] = {In("H1", kInt32), In("V1", kInt32), In("H2", kInt32),
                                              In("V2", kInt32), In("H3", kInt32), In("V3", kInt32)};
constexpr ParamInfo kSampleHDC[] = {In("lHDC", kInt32), In("lWidth", kInt32), In("lHeight", kInt32),
                                    Opt("lSrcLeft", kInt32, 0), Opt("lSrcTop", kInt32, 0)};
constexpr ParamInfo kFilename[] = {Writes(In("Filename", kString))};

// A readable and writable property has two entries with one name and one dispatch id, so neither
// identifies an entry without the kind. Quality has id 1 twice: the put takes a value and returns
// nothing, the get takes nothing and returns a 32-bit integer.
constexpr MemberInfo kJpegMembers[] = {
    {"Quality", kPropertyPut, 1, kLongValue, kVoid},
    {"Quality", kPropertyGet, 1, {}, kInt32},
    {"SetSamplingFrequencies", kMethod, 2, kSamplingFrequencies, kVoid},
    {"SampleHDC", kMethod, 3, kSampleHDC, kInt32},
    {"Comment", kPropertyPut, 4, kStringValue, kVoid},
    {"Comment", kPropertyGet, 4, {}, kString},
    {"SaveFile", kMethod, 5, kFilename, kInt32},
    {"SaveBinary", kMethod, 6, {}, kVariant},
};

// ---- _cImage ----
constexpr ParamInfo kCreate[] = {ByRef("lWidth", kInt32), ByRef("lHeight", kInt32),
                                 ByRef("iBitCount", kInt16)};
constexpr ParamInfo kCopyStdPicture[] = {ByRef("TheStdPicture", kObject),
                                         OptRef("iBitCount", kInt16, 0)};
// By-reference is set per parameter, not per name: iBitCount is by value here, but by reference in
// Create and CopyStdPicture.
constexpr ParamInfo kCopyHDC[] = {
    In("lHDC", kInt32),          ByRef("lWidth", kInt32),       ByRef("lHeight", kInt32),
    Opt("iBitCount", kInt16, 0), OptRef("lSrcLeft", kInt32, 0), OptRef("lSrcTop", kInt32, 0)};
constexpr ParamInfo kCopyPalletHDC[] = {In("lHDC", kInt32)};
constexpr ParamInfo kPaintHDC[] = {ByRef("lHDC", kInt32), OptRef("lDestLeft", kInt32, 0),
                                   OptRef("lDestTop", kInt32, 0), OptRef("eRop", kInt32, 13369376)};
constexpr ParamInfo kResample[] = {ByRef("lWidth", kInt32), ByRef("lHeight", kInt32)};
constexpr ParamInfo kMirror[] = {ByRef("Vertical", kBool)};
constexpr ParamInfo kRotate[] = {In("Degrees", kInt32)};

constexpr MemberInfo kImageMembers[] = {
    {"Width", kPropertyGet, 1, {}, kInt32},
    {"Height", kPropertyGet, 2, {}, kInt32},
    {"BitCount", kPropertyGet, 3, {}, kInt16},
    {"hdc", kPropertyGet, 4, {}, kInt32},
    {"DIBitsPtr", kPropertyGet, 5, {}, kInt32},
    {"BytesPerScanLine", kPropertyGet, 6, {}, kInt32},
    {"Create", kMethod, 7, kCreate, kBool},
    {"CopyStdPicture", kMethod, 8, kCopyStdPicture, kBool},
    {"CopyHDC", kMethod, 9, kCopyHDC, kBool},
    {"CopyPalletHDC", kMethod, 10, kCopyPalletHDC, kBool},
    {"PaintHDC", kMethod, 11, kPaintHDC, kVoid},
    {"Greyscale", kMethod, 12, {}, kObject},
    {"Resample", kMethod, 13, kResample, kObject},
    {"Mirror", kMethod, 14, kMirror, kObject},
    {"Rotate", kMethod, 15, kRotate, kObject},
};

// ---- picture objects (dispatch ids as the platform's picture interface has them) ----
constexpr MemberInfo kPictureMembers[] = {
    {"Handle", kPropertyGet, 0, {}, kInt32},
    {"Type", kPropertyGet, 3, {}, kInt16},
    {"Width", kPropertyGet, 4, {}, kInt32},
    {"Height", kPropertyGet, 5, {}, kInt32},
};

// The order matters: the accessors below pick these entries by index 0, 1 and 2.
constexpr InterfaceInfo kInterfaces[] = {
    {"_Resize", "Pictora.Resize", kResizeMembers},
    {"_cJpeg", "Pictora.cJpeg", kJpegMembers},
    {"_cImage", "Pictora.cImage", kImageMembers},
};
// Kept out of kInterfaces, so a walk through the library's interfaces does not meet it.
constexpr InterfaceInfo kPicture = {"Picture", "", kPictureMembers};

constexpr TypeLibrary kLibrary = {"Pictora", facade::kLibraryHelpText, 3, 0, kInterfaces};

}  // namespace

// Without a default label, a compiler that checks enum switches can point out a kind added later.
// The last return covers a value outside the enumeration.
const char* KindName(MemberKind kind) {
  switch (kind) {
    case kMethod:
      return "method";
    case kPropertyGet:
      return "property get";
    case kPropertyPut:
      return "property put";
  }
  return "";
}

const TypeLibrary& PictoraTypeLibrary() { return kLibrary; }
const InterfaceInfo& ResizeInterface() { return kInterfaces[0]; }
const InterfaceInfo& JpegInterface() { return kInterfaces[1]; }
const InterfaceInfo& ImageInterface() { return kInterfaces[2]; }
const InterfaceInfo& PictureInterface() { return kPicture; }

// The choice goes by the type of the default, not of the parameter. A parameter without a default
// has kEmpty there and yields an empty variant.
Variant DefaultOf(const ParamInfo& param) {
  const DefaultValue& d = param.default_value;
  switch (d.type) {
    case kString:
      return Variant::String(std::string(d.text));
    case kBool:
      return Variant::Bool(d.number != 0);
    case kEmpty:
      return {};
    default:
      // The number is held as 32 bits whatever the parameter's type, so it is coerced. For
      // iBitCount of CopyStdPicture, Int32(0) becomes a 16-bit 0, which int16() can read.
      return CoerceTo(Variant::Int32(d.number), param.type);
  }
}

}  // namespace pictora::component
