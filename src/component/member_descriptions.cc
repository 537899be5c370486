// The member descriptions: for every member of the library's interfaces (and of picture
// objects) what it does, what each parameter means and what it gives on failure. Python's
// docstrings and type stub and PHP's type information are made from this one table.
#include <initializer_list>

#include "component/type_library.h"

namespace pictora::component {
namespace {

// Holds a constant table of help texts and looks up one row by interface and member name. Each row
// of kEntries is an Entry filled by position: the two key names, the summary, the parameter list,
// then the text on results and failures. DescribeMember walks the rows in order and hands the
// matching one back as a MemberDescription, or nullopt when there is none. Three shared strings
// supply wording that several rows have in common. The table is never changed after it is
// initialised, so lookups share no mutable state and can come in any order.
struct Entry {
  // First half of the key. It must be spelled as callers pass it, leading underscore included; the
  // rows use _Resize, _cJpeg, _cImage and Picture. The member name alone would not do, because
  // names repeat: Quality is in both _Resize and _cJpeg, where a value out of range gives 75 in
  // one and is ignored in the other, and Width is in both _cImage and Picture, in pixels and in
  // HIMETRIC units.
  std::string_view interface_name;
  // Second half of the key. A row is reached only by the exact spelling it holds, so LoadSoucePic
  // and hdc have to be asked for just so, and HDC finds nothing. Each pair of interface and member
  // needs to stay unique: a second row with the same pair would compile but never be returned.
  std::string_view member;
  // For a property this text also carries access and range, such as read-only or the limits of
  // Quality, because the rows of properties have no parameter to hang them on. The views in a row
  // refer to string literals or to the constants below, which last as long as the program; a view
  // of a temporary std::string would be left dangling. Their size() counts bytes, not characters,
  // which matters for texts with Chinese in them.
  std::string_view summary;
  // One name and text per parameter, in call order: Create lists lWidth, lHeight, iBitCount, which
  // its binding reads as a[0], a[1], a[2]. The texts belong to the row, as a name can change
  // meaning between members: lTop is y in AddTxtMark but x in AddImgMark. An initializer_list does
  // not own its elements. Its backing array lives as long as kEntries here because the rows are
  // initialised in place with braces; a row copied from a shorter-lived list would refer to a dead
  // array.
  std::initializer_list<ParamDescription> params;
  // Tells the ordinary result as well as the failure, for example "1, always." for Free. The
  // conventions differ between members, so the text cannot be derived from the interface:
  // AddTxtMark gives 1 when its file is written, SaveFile of _cJpeg gives 0 for the same, and
  // DebugInfo raises its failures instead of returning them.
  std::string_view on_failure;
};

// Shared by five _Resize members that report in the same way: CropImage, AddTxtMark, AddImgMark,
// AddImgMarkByPng and RotateImg. OutputSpic has its own text because it also tells what is
// appended to ErrorInfo() without a source picture, and OutputBinary because it returns bytes. An
// edit here changes all five descriptions, so a member whose result comes to differ needs a text
// of its own.
constexpr char kFrame[] =
    "1 when the JPEG was written; 0 on failure, with the reason in ErrorInfo() (never raised).";
// A parameter text, used for strOutputPic of OutputSpic and for TargetFile of the five members
// that share kFrame. It promises that an existing file is replaced, so it does not fit Filename of
// _cJpeg's SaveFile, which answers 2 when the file exists. It does not fit the SaveFile parameter
// of DebugInfo and Test2 either, since that names a BMP file.
constexpr char kTarget[] = "path of the JPEG file to write; an existing file is replaced";
// Speaks of failure only, not of whether there is a value: ErrorInfo returns a text, while Quality
// of _Resize can only be written, and both use it. Comment of _cJpeg has its own text because
// setting too long a comment raises a failure. Converting the array to a string_view stops at the
// terminating zero, so these 13 chars give a view of 12.
constexpr char kNoResult[] = "Never fails.";

// clang-format off
const Entry kEntries[] = {
    // ---- _Resize ----
    {"_Resize", "Quality",
     "Write-only: the JPEG quality of every output, 1 (smallest file) to 100 (best). Any other "
     "value, and never setting it, gives 75.", {}, kNoResult},
    {"_Resize", "TxtMarkFont",
     "Write-only: the font face of AddTxtMark's text, a face name such as \"DejaVu Sans\". "
     "Empty means 宋体 (the Song face AR PL UMing), which AddTxtMark then writes into the "
     "setting.", {}, kNoResult},
    {"_Resize", "TxtMarkWidth",
     "Write-only: the average character width of AddTxtMark's text: a positive value v gives "
     "characters about 4 x v pixels wide; 0 or less keeps the face's own proportions.", {},
     kNoResult},
    {"_Resize", "TxtMarkHeight",
     "Write-only: the character height of AddTxtMark's text: a positive value v gives "
     "characters 4 x v pixels high (12 gives 48 pixels); 0 or less gives 16 pixels.", {},
     kNoResult},
    {"_Resize", "MarkRotate",
     "Write-only: the angle of AddTxtMark's text in degrees, turned counter-clockwise about "
     "its top-left point; 0 or less leaves it level.", {}, kNoResult},
    {"_Resize", "TxtMarkItalic",
     "Write-only, stored and never used: AddTxtMark always draws upright text.", {}, kNoResult},
    {"_Resize", "TxtMarkUnderline",
     "Write-only, stored and never used: AddTxtMark never underlines.", {}, kNoResult},
    {"_Resize", "TxtMarkStrikethrough",
     "Write-only, stored and never used: AddTxtMark never strikes text through.", {}, kNoResult},
    {"_Resize", "TxtMarkBond",
     "Write-only, stored and never used (it would be bold): AddTxtMark always draws text of "
     "normal weight.", {}, kNoResult},
    {"_Resize", "LoadSoucePic",
     "Reads the source picture file whole; every output method decodes it afresh. A missing, "
     "empty or unreadable file leaves no source: a notice names the file and the reason, and "
     "the next method reports that it found no picture.",
     {{"FilePath", "path of the picture file (BMP, JPEG, GIF, PNG, WebP, HEIC, AVIF, ICO/CUR, WMF, EMF)"}},
     "Returns nothing (empty), always. ErrorInfo() is left as it was, unless the bytes cannot "
     "be kept (then 装载文件失败,请检查路径是否正确!)."},
    {"_Resize", "LoadImgMarkPic",
     "Reads the watermark picture file whole, for AddImgMark. A missing, empty or unreadable "
     "file leaves no watermark: a notice names the file and the reason.",
     {{"FilePath", "path of the watermark picture file"}},
     "Returns nothing (empty), always; a failure to keep the bytes goes to ErrorInfo()."},
    {"_Resize", "OutputSpic",
     "Writes a thumbnail of the source picture as a JPEG file, sized by lngType's rule.",
     {{"strOutputPic", kTarget},
      {"w", "rules 0 and 1: the width in pixels; rule 3: the horizontal scale factor (0.5 "
            "halves); rule 2: not used"},
      {"h", "rules 0 and 2: the height in pixels; rule 3: the vertical scale factor; rule 1: "
            "not used"},
      {"lngType", "the sizing rule: 0 exactly w x h (proportions not kept); 1 width w, the "
                  "height follows the picture's proportions; 2 height h, the width follows; "
                  "3 w and h are scale factors; any other value makes no picture (failure 9)"}},
     "1 when written; 0 on failure with the reason in ErrorInfo(). Without a source picture "
     "it appends 装载文件失败,请检查原文件的合法性---! to ErrorInfo()."},
    {"_Resize", "OutputBinary",
     "Makes the thumbnail as OutputSpic does and returns the JPEG as bytes instead of writing a "
     "file (all three colour planes at full resolution; two zero bytes follow the stream).",
     {{"w", "rules 0 and 1: the width in pixels; rule 3: a whole horizontal scale factor"},
      {"h", "rules 0 and 2: the height in pixels; rule 3: a whole vertical scale factor"},
      {"lngType", "the sizing rule, as for OutputSpic: 0 exact, 1 width given, 2 height "
                  "given, 3 scale factors"}},
     "The JPEG bytes; empty (None) without a source picture; the integer 0 after a failure, "
     "with the reason in ErrorInfo()."},
    {"_Resize", "CropImage",
     "Writes a rectangle of the source picture as a JPEG, pixel for pixel. Where the rectangle "
     "reaches past the picture, the output shows the component's own colour-spectrum picture "
     "stretched to the rectangle's size (every output starts from it), not a plain colour.",
     {{"TargetFile", kTarget},
      {"lLeft", "x of the rectangle's left edge, in pixels from the picture's left (may be "
                "negative)"},
      {"lTop", "y of its top edge, in pixels from the picture's top, downwards"},
      {"lWidth", "its width in pixels"},
      {"lHeight", "its height in pixels"}},
     kFrame},
    {"_Resize", "AddTxtMark",
     "Writes the source picture with a line of text on it as a JPEG of its own size. Under the "
     "text a shadow of nShadeBlur + 1 smeared copies, offset by nShadeDistance towards "
     "nShadeAngle; text and shadow are blended by nTxtOpacity. Pure white (0xFFFFFF) is the "
     "key colour: solid white text or shadow does not show, only its soft edges. Font from "
     "TxtMarkFont, TxtMarkHeight, TxtMarkWidth, MarkRotate.",
     {{"TargetFile", kTarget},
      {"strText", "the text, drawn as one line (line breaks are not interpreted)"},
      {"TextColor", "text colour 0x00BBGGRR, red in the low byte (0x0000FF is red)"},
      {"lTop", "y of the text's top-left corner, in pixels from the picture's top"},
      {"lLeft", "x of the text's top-left corner, in pixels from the picture's left"},
      {"nTxtOpacity", "opacity of text and shadow, percent 0 to 100"},
      {"nShadeColor", "shadow colour 0x00BBGGRR"},
      {"nShadeOpacity", "shadow opacity, percent; with several passes the highest that works "
                        "can be a little below or above 100 (the explanation of 6:溢出 for "
                        "AddTxtMark lists it)"},
      {"nShadeAngle", "direction of the shadow's offset in degrees: 0 right, 90 down"},
      {"nShadeDistance", "length of the shadow's offset in pixels (0: right under the text)"},
      {"nShadeBlur", "extra smeared shadow copies, each one pixel further right and down"}},
     kFrame},
    {"_Resize", "AddImgMark",
     "Writes the source picture with the watermark picture (LoadImgMarkPic) laid over it, as a "
     "JPEG of the source's size. Mind the order: lTop is the x position and lLeft the y.",
     {{"TargetFile", kTarget},
      {"lTop", "x of the watermark's left edge, in pixels from the picture's left"},
      {"lLeft", "y of the watermark's top edge, in pixels from the picture's top"},
      {"TransColor", "key colour in pixel order 0x00RRGGBB (red in bits 16 to 23, the reverse "
                     "of TextColor): watermark pixels of exactly this colour are not drawn"},
      {"nOpacity", "opacity of the watermark, percent 0 to 100"},
      {"MaskFile", "path of a mask picture, empty for none: its blue channel weighs each "
                   "watermark pixel (white shows it, black hides it)"}},
     kFrame},
    {"_Resize", "AddImgMarkByPng",
     "Writes the source picture with a PNG file drawn over it, with the PNG's own "
     "transparency, as a JPEG of the source's size. As in AddImgMark, lTop is x and lLeft y.",
     {{"TargetFile", kTarget},
      {"pngFile", "path of the PNG file to draw"},
      {"lTop", "x of the PNG's left edge, in pixels"},
      {"lLeft", "y of the PNG's top edge, in pixels"},
      {"nOpacity", "opacity, percent 0 to 100"}},
     kFrame},
    {"_Resize", "RotateImg",
     "Writes the source picture turned clockwise about its centre, on a canvas painted "
     "bgColor with a one-pixel black border, as a JPEG.",
     {{"TargetFile", kTarget},
      {"nAngle", "the angle in whole degrees, clockwise"},
      {"bgColor", "background colour 0x00BBGGRR"},
      {"autoSize", "True: the canvas is the turned picture's bounding box; False: the "
                   "picture's own size, corners cut off"}},
     kFrame},
    {"_Resize", "DebugInfo",
     "Diagnostic: writes srcFile as a black-and-white mask of the colour crMask (black where a "
     "pixel has exactly that colour) to the BMP file SaveFile, and draws srcFile blurred onto "
     "desDC. Uses no state of the object.",
     {{"srcFile", "path of the picture file"},
      {"SaveFile", "path of the BMP file to write"},
      {"crMask", "the colour to mask, in pixel order 0x00RRGGBB"},
      {"desDC", "a drawing context to draw the blurred picture on; 0 for none"},
      {"BlurValue", "the box blur's radius in pixels (0: no blur)"}},
     "0 always; a failure is raised (for example 91 for a file that is no picture, 11 for a "
     "negative BlurValue)."},
    {"_Resize", "Test2",
     "Diagnostic: writes srcFile box-blurred to the BMP file SaveFile, and draws it onto desDC. "
     "Uses no state of the object.",
     {{"srcFile", "path of the picture file"},
      {"SaveFile", "path of the BMP file to write"},
      {"crMask", "not used"},
      {"desDC", "a drawing context to draw the blurred picture on; 0 for none"},
      {"BlurValue", "the box blur's radius in pixels (0: no blur)"}},
     "0 always; a failure is raised (for example 91 for a file that is no picture, 11 for a "
     "negative BlurValue)."},
    {"_Resize", "GetSourceInfo",
     "Reads the source picture's size in pixels into Width and Height.",
     {{"Width", "receives the width in pixels (by reference)"},
      {"Height", "receives the height in pixels (by reference)"}},
     "1; 0 without a source picture (ErrorInfo() then says so), nothing written back."},
    {"_Resize", "ErrorInfo",
     "The text of the last failure, in the component's own words: number:description, or one "
     "of the fixed messages. A success never clears it.", {}, kNoResult},
    {"_Resize", "CopyRight", "The component's name, version and edition, in three lines.", {},
     kNoResult},
    {"_Resize", "Free",
     "Releases the drawing contexts and canvases of the last output (the loaded pictures and "
     "settings stay).", {}, "1, always."},
    {"_Resize", "OnStartPage",
     "Called by a web server's script host when a page starts; does nothing.",
     {{"PassedScriptingContext", "the host's scripting context (not kept)"}}, kNoResult},
    // ---- _cJpeg ----
    {"_cJpeg", "Quality",
     "The JPEG quality 1 (smallest) to 100 (best), 75 at first; setting a value outside 1 to "
     "100 is ignored.", {}, kNoResult},
    {"_cJpeg", "SetSamplingFrequencies",
     "Sets how finely each colour plane is sampled: H horizontally, V vertically, for Y "
     "(brightness), Cb and Cr (colour). (2, 2, 1, 1, 1, 1), the default, halves colour "
     "resolution both ways.",
     {{"H1", "Y's horizontal factor, 1 to 4"}, {"V1", "Y's vertical factor, 1 to 4"},
      {"H2", "Cb's horizontal factor, 1 to 4"}, {"V2", "Cb's vertical factor, 1 to 4"},
      {"H3", "Cr's horizontal factor, 1 to 4"}, {"V3", "Cr's vertical factor, 1 to 4"}},
     "Raises failure 1 \"Invalid Sampling Value\" for a factor outside 1 to 4."},
    {"_cJpeg", "SampleHDC",
     "Samples an area of a drawing context (for example a cImage's hdc) into the encoder's "
     "planes, ready for SaveFile or SaveBinary.",
     {{"lHDC", "the drawing context (a cImage's hdc)"},
      {"lWidth", "width of the area in pixels"},
      {"lHeight", "height of the area in pixels"},
      {"lSrcLeft", "x of the area's left edge in the context"},
      {"lSrcTop", "y of the area's top edge in the context"}},
     "0 when sampled; 1 when no surface could be made (an area 0 pixels wide or high)."},
    {"_cJpeg", "Comment",
     "The text of the JPEG comment written with the picture, one byte per character; empty "
     "for none.", {},
     "Setting a text of more than 65,535 characters raises failure 1 \"Illegal Comment "
     "Length\"."},
    {"_cJpeg", "SaveFile",
     "Writes the sampled picture as a new JPEG file; it never replaces an existing file.",
     {{"Filename", "path of the JPEG file to write"}},
     "0 when written; 1 for an empty name; 2 when a file of that name exists. Other failures "
     "are raised (a missing folder: 76), and no partial file is left."},
    {"_cJpeg", "SaveBinary", "The sampled picture as JPEG bytes, followed by two zero bytes.",
     {}, "Raises its failures (9 when nothing was sampled)."},
    // ---- _cImage ----
    {"_cImage", "Width", "Read-only: the bitmap's width in pixels.", {}, kNoResult},
    {"_cImage", "Height", "Read-only: the bitmap's height in pixels.", {}, kNoResult},
    {"_cImage", "BitCount", "Read-only: bits per pixel: 1, 4, 8 (grey colour table) or 24.",
     {}, kNoResult},
    {"_cImage", "hdc",
     "Read-only: the drawing context holding the bitmap, for cJpeg.SampleHDC, CopyHDC and "
     "PaintHDC; 0 without a bitmap.", {}, kNoResult},
    {"_cImage", "DIBitsPtr",
     "Read-only: a token standing for the pixel memory (never its address); 0 without a "
     "bitmap.", {}, kNoResult},
    {"_cImage", "BytesPerScanLine",
     "Read-only: bytes per pixel row, rounded up to a multiple of 4.", {}, kNoResult},
    {"_cImage", "Create",
     "Makes a new bitmap (the old one is released): 24 bits, or 1, 4 or 8 bits with a grey "
     "colour table.",
     {{"lWidth", "width in pixels"}, {"lHeight", "height in pixels"},
      {"iBitCount", "bits per pixel: 1, 4, 8 or 24"}},
     "True when made; False for another bit count or when the bitmap cannot be made."},
    {"_cImage", "CopyStdPicture",
     "Makes the bitmap a copy of a picture object (from pictora.LoadPicture).",
     {{"TheStdPicture", "the picture object"},
      {"iBitCount", "bits per pixel of the copy; 0 takes the picture's own (16 becomes 24) and "
                    "writes it back"}},
     "True when copied; False when the bitmap cannot be made; failure 91 without a picture."},
    {"_cImage", "CopyHDC",
     "Makes the bitmap a copy of an area of another drawing context.",
     {{"lHDC", "the drawing context to copy from (another cImage's hdc)"},
      {"lWidth", "width of the area in pixels"},
      {"lHeight", "height of the area in pixels"},
      {"iBitCount", "bits per pixel; 0 takes it from the other context's colour table"},
      {"lSrcLeft", "x of the area's left edge in the other context"},
      {"lSrcTop", "y of the area's top edge in the other context"}},
     "True when the bitmap was made (whatever the copy drew); False otherwise."},
    {"_cImage", "CopyPalletHDC",
     "Copies another drawing context's colour table into this bitmap's.",
     {{"lHDC", "the drawing context whose colour table is copied"}},
     "True when every entry read was written; False when it has no colour table."},
    {"_cImage", "PaintHDC",
     "Draws the bitmap onto another drawing context.",
     {{"lHDC", "the drawing context to draw on"},
      {"lDestLeft", "x of the bitmap's left edge there"},
      {"lDestTop", "y of its top edge there"},
      {"eRop", "the raster operation; 13369376 (SRCCOPY) copies"}},
     "Returns nothing."},
    {"_cImage", "Greyscale", "A new cImage: this bitmap in 256 grey levels (8 bits).", {},
     "An empty cImage when the copy cannot be made."},
    {"_cImage", "Resample",
     "A new cImage: this bitmap stretched to another size (halftone resampling).",
     {{"lWidth", "new width in pixels"}, {"lHeight", "new height in pixels"}},
     "An empty cImage when the copy cannot be made."},
    {"_cImage", "Mirror", "A new cImage: this bitmap mirrored.",
     {{"Vertical", "True: top and bottom exchange; False: left and right"}},
     "An empty cImage when the copy cannot be made."},
    {"_cImage", "Rotate", "A new cImage: this bitmap turned by a quarter, half or three quarters.",
     {{"Degrees", "90 (a quarter turn counter-clockwise), 180 or 270, after reduction modulo "
                  "360 (-90 is 270)"}},
     "No object (None) for any other angle; an empty cImage when the copy cannot be made."},
    // ---- picture objects ----
    {"Picture", "Handle", "Read-only: the handle of the picture's bitmap.", {}, kNoResult},
    {"Picture", "Type", "Read-only: the kind of picture; 1 for a bitmap.", {}, kNoResult},
    {"Picture", "Width",
     "Read-only: the picture's width in HIMETRIC units (hundredths of a millimetre, 2540 an "
     "inch, at 96 pixels an inch).", {}, kNoResult},
    {"Picture", "Height", "Read-only: the picture's height in HIMETRIC units.", {}, kNoResult},
};
// clang-format on

}  // namespace

// Finds a row by both names and builds the answer from that row alone, so the arguments need to
// live only for the call. For "_cJpeg" and "Quality" it passes over the _Resize row of the same
// member name and returns the _cJpeg one. For "_Resize" and "Rotate" it gives nullopt, although
// _cImage has a Rotate. An empty name matches nothing, since no row has one.
std::optional<MemberDescription> DescribeMember(std::string_view interface_name,
                                                std::string_view member) {
  // A linear scan that ends at the first match; a miss compares against every row. The rows are
  // grouped by interface for reading and are not sorted, so a binary search would not work on
  // them. While the pairs are unique, their order has no effect on the result, and a new row can
  // go wherever it reads best.
  for (const Entry& e : kEntries) {
    // Both comparisons heed case, unlike the argument names in ArgumentNamesAFile: "_cimage" does
    // not match "_cImage". The parameters are handed on as a pointer to the first and a count, 3
    // for Create and 0 for Width of _cImage. With a count of 0 the pointer need not point at
    // anything, so the count has to be looked at first. The pointer stays valid after the return
    // because the array behind it lasts as long as the table.
    if (e.interface_name == interface_name && e.member == member)
      return MemberDescription{e.summary, {e.params.begin(), e.params.size()}, e.on_failure};
  }
  // A missing row is an ordinary answer and differs from a member without parameters: "_cImage"
  // with "Width" gives a description whose parameter list is empty, "_cImage" with "Depth" gives
  // nullopt. A member added to the library without a row in kEntries ends here too, so a caller
  // has to test the optional before reading it.
  return std::nullopt;
}

}  // namespace pictora::component
