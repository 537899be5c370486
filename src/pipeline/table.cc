/*
 * Builds the operation table once and turns a flat list of Values into a call on the picture
 * functions. Run checks the count and the None values, wraps the list in Args and branches on the
 * operation's kind; Args finds a parameter's index by name in the table and reads the value at
 * that same index, so values must come in table order. Operation and parameter names are string
 * keys shared by MakeTable and the branches below, and the order of several choice lists stands
 * for enum values, so a change on one side needs the other. std::logic_error marks a disagreement
 * between table, code and binding, while Error reports a bad argument.
 */
#include "pipeline/table.h"

#include <cmath>

namespace pictora::pipeline {
namespace {

using K = ParamKind;

// Leaves nullable and keyword_only false, so the parameter may be given by position and Run
// refuses None for it.
ParamSpec Required(std::string name, K kind, std::string doc) {
  ParamSpec p;
  p.name = std::move(name), p.kind = kind;
  p.required = true;
  p.doc = std::move(doc);
  return p;
}

// Keyword-only unless the result is wrapped in Positional.
ParamSpec Optional(std::string name, K kind, Value value, std::string doc,
                   std::vector<std::string> choices = {}) {
  ParamSpec p;
  p.name = std::move(name), p.kind = kind;
  p.keyword_only = true;
  // Whether None is accepted follows from the default: Value{} holds monostate and makes the
  // parameter nullable, while int64_t{24} does not, so Run then rejects an explicit None.
  p.nullable = std::holds_alternative<std::monostate>(value);
  p.default_value = std::move(value);
  p.choices = std::move(choices);
  p.doc = std::move(doc);
  return p;
}

// A parameter that may also be given by position.
ParamSpec Positional(ParamSpec p) {
  // Works on its own copy and touches nothing else: the default, and with it the None rule, stays
  // as Optional set it.
  p.keyword_only = false;
  return p;
}

// The order is part of the meaning: AnchorOf casts the index found here to Anchor, so "centre"
// must be the enum's value 4 and "bottom-right" its 8. Reordering the list without the enum would
// move text and marks silently.
const std::vector<std::string> kAnchors = {"top-left",    "top",    "top-right",
                                           "left",        "centre", "right",
                                           "bottom-left", "bottom", "bottom-right"};
// Spells out the names in kAnchors by hand, so a change to that list has to be repeated here. Both
// text and overlay show it.
const char kAnchorDoc[] =
    "\"top-left\", \"top\", \"top-right\", \"left\", \"centre\", \"right\", \"bottom-left\", "
    "\"bottom\" or \"bottom-right\": the corner, edge middle or centre of the picture where "
    "the box sits, `margin` pixels in from the edges it touches";

// The order of params within an entry is the order in which Run expects the values and in which
// positional arguments are counted, so inserting one in the middle changes existing calls.
// Defaults name their type (int64_t{2}, std::string("...")) because Value has no int alternative
// and, under the older variant rules, a bare string literal would convert to bool.
std::vector<OpSpec> MakeTable() {
  const std::string image = "Image";
  std::vector<OpSpec> t;
  // Listed for its signature and documentation; Run has no branch for it and ends in logic_error
  // if asked.
  t.push_back(
      {"open",
       "open",
       OpKind::kFunction,
       "Opens a picture (JPEG, PNG, GIF, BMP, ICO/CUR, WebP, HEIC, AVIF, WMF/EMF), reading its "
       "header only: width, height, format and has_alpha come from it, the pixels are "
       "decoded by the first operation (a JPEG at 1/2, 1/4 or 1/8 when that operation "
       "reduces it). EXIF orientation and colour profiles are applied as the component "
       "applies them; the pixels are 8-bit sRGB.",
       {Required("source", K::kDestination,
                 "a path (str, bytes or path-like), the file's bytes (bytes, bytearray, "
                 "memoryview) or a binary file object"),
        Optional("page", K::kInt, int64_t{0},
                 "the page or frame; only 0 (the first frame, the primary image) is read")},
       image});
  // Unlike open, this function is carried out by Run. Its font and size defaults equal those of
  // text, so measuring and drawing with no options agree; change them together.
  t.push_back(
      {"measure_text",
       "measureText",
       OpKind::kFunction,
       "Measures the inked box of a line of text as text() draws it.",
       {Required("text", K::kText,
                 "the line (UTF-8); characters the font lacks come from fallback faces"),
        Positional(Optional("font", K::kText, std::string("DejaVu Sans"),
                            "the face name, looked up with fontconfig")),
        Positional(Optional("size", K::kInt, int64_t{24}, "the em height in pixels, 1 to 16383"))},
       "(width, height, baseline): the inked box in pixels and how far the baseline lies below its "
       "top"});
  // The parameters are the fields that MakeShadow reads by name, and it looks the entry up as
  // "Shadow", so neither that name nor the field names can change here alone.
  t.push_back(
      {"Shadow",
       "Shadow",
       OpKind::kClass,
       "A soft shadow for text(): the text's grey levels blurred and offset beneath it.",
       {Positional(Optional("dx", K::kInt, int64_t{2}, "offset to the right in pixels")),
        Positional(Optional("dy", K::kInt, int64_t{2}, "offset downwards in pixels")),
        Positional(Optional("blur", K::kNumber, 3.0,
                            "the Gaussian's standard deviation in pixels, 0 (hard) to 1000")),
        Positional(Optional("colour", K::kColour, Colour{0, 0, 0}, "(r, g, b), each 0 to 255")),
        Positional(Optional("opacity", K::kInt, int64_t{60}, "percent, 0 to 100"))},
       "Shadow"});
  // RunImageOp casts the positions in the fit and crop lists to Fit and Crop: "cover" is 1 and
  // "attention" is 1. A height of None reaches Thumbnail as an empty optional.
  t.push_back({"thumbnail",
               "thumbnail",
               OpKind::kImageOp,
               "A thumbnail resampled with Lanczos3 (after shrink-on-load for JPEG sources).",
               {Required("width", K::kInt, "the box's width in pixels"),
                Positional(Optional("height", K::kInt, Value{},
                                    "the box's height in pixels; None: as the proportions give")),
                Optional("fit", K::kChoice, std::string("inside"),
                         "\"inside\": within the box, proportions kept; \"cover\": fills the box, "
                         "then cropped to it; \"fill\": stretched to the box",
                         {"inside", "cover", "fill"}),
                Optional("crop", K::kChoice, std::string("centre"),
                         "for \"cover\": \"centre\" keeps the middle, \"attention\" the region of "
                         "most detail, saturated colour and skin tones",
                         {"centre", "attention"})},
               image});
  // The position in the filter list becomes the Filter value, from "nearest" as 0 to "lanczos3" as
  // 4.
  t.push_back({"resize",
               "resize",
               OpKind::kImageOp,
               "Resampled to width x height. The filter's support widens with the reduction, "
               "edge pixels are clamped and weights normalised per output pixel (as Pillow's "
               "resize); sRGB values are filtered directly, RGBA with premultiplied alpha.",
               {Required("width", K::kInt, "pixels"), Required("height", K::kInt, "pixels"),
                Optional("filter", K::kChoice, std::string("lanczos3"),
                         "\"nearest\", \"box\", \"bilinear\", \"bicubic\" or \"lanczos3\"",
                         {"nearest", "box", "bilinear", "bicubic", "lanczos3"})},
               image});
  t.push_back({"crop",
               "crop",
               OpKind::kImageOp,
               "The rectangle's part inside the picture (clipped); one wholly outside is a "
               "ValueError.",
               {Required("x", K::kInt, "left, pixels from the left edge"),
                Required("y", K::kInt, "top, pixels from the top edge"),
                Required("width", K::kInt, "pixels"), Required("height", K::kInt, "pixels")},
               image});
  // The angle is kNumber, so an integer such as 90 is taken as well as 90.0; RunImageOp reads it
  // through Real.
  t.push_back({"rotate",
               "rotate",
               OpKind::kImageOp,
               "Turned counter-clockwise by `angle` degrees (multiples of 90 move pixels exactly).",
               {Required("angle", K::kNumber, "degrees, counter-clockwise"),
                Optional("background", K::kColour, Colour{255, 255, 255},
                         "(r, g, b) or (r, g, b, a) for the corners the turn uncovers"),
                Optional("antialias", K::kBool, true, "bilinear sampling; False: nearest pixel"),
                Optional("expand", K::kBool, true,
                         "grow the canvas to hold the whole turned picture; False keeps the size")},
               image});
  t.push_back({"flip", "flip", OpKind::kImageOp, "Turned over top to bottom.", {}, image});
  t.push_back({"mirror", "mirror", OpKind::kImageOp, "Mirrored left to right.", {}, image});
  t.push_back({"grey",
               "grey",
               OpKind::kImageOp,
               "In grey: (299 R + 587 G + 114 B) / 1000, rounded; alpha kept, mode unchanged.",
               {},
               image});
  // x and y default to None separately, and the table cannot express that they belong together:
  // DrawText rejects one without the other. The anchor and margin apply when both are None.
  t.push_back(
      {"text",
       "text",
       OpKind::kImageOp,
       "A line of text drawn over the picture, placed by its inked box (measure_text).",
       {Required("text", K::kText,
                 "the line (UTF-8); characters the font lacks come from fallback faces"),
        Optional("font", K::kText, std::string("DejaVu Sans"),
                 "the face name, looked up with fontconfig"),
        Optional("size", K::kInt, int64_t{24}, "the em height in pixels, 1 to 16383"),
        Optional("colour", K::kColour, Colour{255, 255, 255}, "(r, g, b), each 0 to 255"),
        Optional("opacity", K::kInt, int64_t{100}, "percent, 0 to 100"),
        Optional("x", K::kInt, Value{},
                 "with y: the inked box's left in pixels, in place of the anchor"),
        Optional("y", K::kInt, Value{}, "with x: the inked box's top in pixels"),
        Optional("anchor", K::kChoice, std::string("bottom-right"), kAnchorDoc, kAnchors),
        Optional("margin", K::kInt, int64_t{16},
                 "pixels between the box and the edges it is anchored to"),
        Optional("angle", K::kNumber, 0.0, "degrees, counter-clockwise"),
        Optional("shadow", K::kShadow, Value{}, "a Shadow drawn beneath the text, or None")},
       image});
  // width, key_colour and mask default to None, which RunImageOp hands on as empty optionals. mark
  // has no default and so must be an Image.
  t.push_back(
      {"overlay",
       "overlay",
       OpKind::kImageOp,
       "Another image (a logo, a badge) drawn over this one, its alpha honoured.",
       {Required("mark", K::kImage, "the Image drawn"),
        Optional("x", K::kInt, Value{},
                 "with y: the mark's left in pixels, in place of the anchor"),
        Optional("y", K::kInt, Value{}, "with x: the mark's top in pixels"),
        Optional("anchor", K::kChoice, std::string("top-left"), kAnchorDoc, kAnchors),
        Optional("margin", K::kInt, int64_t{0},
                 "pixels between the mark and the edges it is anchored to"),
        Optional("opacity", K::kInt, int64_t{100}, "percent, 0 to 100"),
        Optional("width", K::kMarkWidth, Value{},
                 "the mark's width: pixels (int) or a fraction in (0, 1] of this image's "
                 "width (float); proportions kept, Lanczos3; None: its own size"),
        Optional("key_colour", K::kColour, Value{}, "(r, g, b) made transparent in the mark"),
        Optional("mask", K::kImage, Value{},
                 "an Image whose grey level (0 to 255) weights the mark, scaled to it")},
       image});
  t.push_back({"blur",
               "blur",
               OpKind::kImageOp,
               "The box blur: each pixel the mean of the square of side 2 * radius + 1 around "
               "it (clipped at the edges); the time does not grow with the radius.",
               {Required("radius", K::kInt, "pixels, 0 or more")},
               image});
  t.push_back({"gaussian_blur",
               "gaussianBlur",
               OpKind::kImageOp,
               "A Gaussian blur (kernel to 3 sigma, edges clamped).",
               {Required("sigma", K::kNumber, "the standard deviation in pixels, 0 or more")},
               image});
  // Shared by save and tobytes, since EncodeOptionsOf reads both parameters by name from either
  // operation. None is passed on as an empty optional, not as a number.
  const ParamSpec quality =
      Optional("quality", K::kInt, Value{},
               "JPEG 1-100 (default 75), WebP 0-100 (default 80), AVIF 0-100 (default 50; the "
               "quantizer is round(63 * (100 - quality) / 100)); PNG takes none");
  const ParamSpec lossless = Optional("lossless", K::kBool, false, "WebP only: lossless coding");
  // format may be None here because a path is at hand to derive it from; tobytes has no path and
  // therefore requires it.
  t.push_back(
      {"save",
       "save",
       OpKind::kSave,
       "Writes the picture to a file (whole, through an atomic rename) or a binary file "
       "object. JPEG is baseline with optimal Huffman tables, 4:2:0; an image with "
       "alpha saved as JPEG is flattened on white.",
       {Required("destination", K::kDestination, "a path or a binary file object"),
        Optional("format", K::kChoice, Value{},
                 "\"jpeg\", \"webp\", \"avif\" or \"png\"; None: from the path's suffix",
                 {"jpeg", "jpg", "webp", "avif", "png"}),
        quality, lossless,
        Optional("strip", K::kBool, true,
                 "True drops EXIF and XMP; False keeps the source's EXIF with its "
                 "orientation set to 1. No colour profile is written: the pixels are sRGB")},
       "None"});
  t.push_back(
      {"tobytes",
       "toBytes",
       OpKind::kEncode,
       "The picture encoded, as bytes.",
       {Positional(Required("format", K::kChoice, "\"jpeg\", \"webp\", \"avif\" or \"png\"")),
        quality, lossless},
       "bytes"});
  // Required takes no choices, so they are set on the entry just pushed; another push_back placed
  // before this line would receive them instead. The list must match the one in save item for
  // item, because ChosenFormat indexes one array for both.
  t.back().params[0].choices = {"jpeg", "jpg", "webp", "avif", "png"};
  return t;
}

// Demands the exact alternative and converts nothing. The result refers into v, so it lives no
// longer than the list of values.
template <typename T>
const T& As(const Value& v, const ParamSpec& p) {
  if (const T* value = std::get_if<T>(&v)) return *value;
  throw Error(ErrorKind::kType, "argument \"" + p.name + "\" has the wrong type");
}

// The value of a parameter that may be None.
template <typename T>
std::optional<T> Maybe(const Value& v, const ParamSpec& p) {
  // Only None becomes an empty optional; a value of another wrong type still throws in As.
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  return As<T>(v, p);
}

// Widens an integer first, because As<double> would refuse it: 90 gives 90.0. Anything else must
// already be a double.
double Number(const Value& v, const ParamSpec& p) {
  if (const int64_t* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return As<double>(v, p);
}

// Returns the position, not the text, so that callers can cast it to an enum or index a parallel
// array. The match is exact, including case: with fit's choices "cover" gives 1, and "Cover" is an
// error.
size_t ChoiceIndex(const Value& v, const ParamSpec& p) {
  const std::string& s = As<std::string>(v, p);
  for (size_t i = 0; i < p.choices.size(); ++i) {
    if (p.choices[i] == s) return i;
  }
  // Names the permitted values in the message, for fit: "inside", "cover", "fill".
  std::string list;
  for (const std::string& c : p.choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
  throw Error(ErrorKind::kValue, p.name + " must be one of " + list + ", not \"" + s + "\"");
}

// The arguments of one call, by name.
struct Args {
  // Both members are references, so an Args must not outlive the operation or the values it was
  // made from.
  const OpSpec& op;
  const std::vector<Value>& values;
  // A linear search over a short list. A miss means that the code asks for a name the table entry
  // lacks, which no caller's argument can cause, hence logic_error.
  size_t At(std::string_view name) const {
    for (size_t i = 0; i < op.params.size(); ++i) {
      if (op.params[i].name == name) return i;
    }
    throw std::logic_error("no parameter " + std::string(name));
  }
  // The index comes from op.params and is not compared with values.size(), so the two lists must
  // be equally long.
  const Value& operator[](std::string_view name) const { return values[At(name)]; }
  const ParamSpec& ParamOf(std::string_view name) const { return op.params[At(name)]; }
  // The readers from here on pair a value with its ParamSpec so that an error can name the
  // argument.
  int64_t Int(std::string_view n) const { return As<int64_t>((*this)[n], ParamOf(n)); }
  std::optional<int64_t> MaybeInt(std::string_view n) const {
    return Maybe<int64_t>((*this)[n], ParamOf(n));
  }
  double Real(std::string_view n) const { return Number((*this)[n], ParamOf(n)); }
  bool Bool(std::string_view n) const { return As<bool>((*this)[n], ParamOf(n)); }
  const std::string& Text(std::string_view n) const {
    return As<std::string>((*this)[n], ParamOf(n));
  }
  size_t Choice(std::string_view n) const { return ChoiceIndex((*this)[n], ParamOf(n)); }
  Colour Col(std::string_view n) const { return As<Colour>((*this)[n], ParamOf(n)); }
};

Anchor AnchorOf(const Args& a) { return static_cast<Anchor>(a.Choice("anchor")); }

// Does not read strip: tobytes has no such parameter and At would throw for it. The save branch of
// Run sets it afterwards.
EncodeOptions EncodeOptionsOf(const Args& a, Format format) {
  EncodeOptions o;
  o.format = format;
  o.quality = a.MaybeInt("quality");
  o.lossless = a.Bool("lossless");
  return o;
}

// The array runs parallel to the format choices: "jpeg" and "jpg" are 0 and 1 and both give kJpeg,
// "png" is 4. A new format needs an item at the same position here and in both choice lists.
Format ChosenFormat(const Args& a) {
  static const Format kFormats[] = {Format::kJpeg, Format::kJpeg, Format::kWebp, Format::kAvif,
                                    Format::kPng};
  return kFormats[a.Choice("format")];
}

// Picks the function by the table's name and fetches each argument by name. No default is repeated
// here, because the values arrive with defaults filled in. Limits on sizes and amounts are left to
// the functions called.
Image RunImageOp(const Args& a, const Image& self) {
  const std::string& n = a.op.name;
  if (n == "thumbnail") {
    return Thumbnail(self, a.Int("width"), a.MaybeInt("height"), static_cast<Fit>(a.Choice("fit")),
                     static_cast<Crop>(a.Choice("crop")));
  }
  if (n == "resize")
    return Resize(self, a.Int("width"), a.Int("height"), static_cast<Filter>(a.Choice("filter")));
  if (n == "crop") return CropImage(self, a.Int("x"), a.Int("y"), a.Int("width"), a.Int("height"));
  if (n == "rotate")
    return Rotate(self, a.Real("angle"), a.Col("background"), a.Bool("antialias"),
                  a.Bool("expand"));
  if (n == "flip") return Flip(self);
  if (n == "mirror") return Mirror(self);
  if (n == "grey") return Grey(self);
  if (n == "blur") return Blur(self, a.Int("radius"));
  if (n == "gaussian_blur") return GaussianBlur(self, a.Real("sigma"));
  if (n == "text") {
    TextOptions o;
    o.font = a.Text("font"), o.size = a.Int("size"), o.colour = a.Col("colour");
    o.opacity = a.Int("opacity"), o.x = a.MaybeInt("x"), o.y = a.MaybeInt("y");
    o.anchor = AnchorOf(a), o.margin = a.Int("margin"), o.angle = a.Real("angle");
    // None leaves the option empty, and DrawText then draws no shadow.
    o.shadow = Maybe<Shadow>(a["shadow"], a.ParamOf("shadow"));
    return DrawText(self, a.Text("text"), o);
  }
  if (n == "overlay") {
    OverlayOptions o;
    o.x = a.MaybeInt("x"), o.y = a.MaybeInt("y"), o.anchor = AnchorOf(a);
    o.margin = a.Int("margin"), o.opacity = a.Int("opacity");
    o.width = Maybe<MarkWidth>(a["width"], a.ParamOf("width"));
    o.key_colour = Maybe<Colour>(a["key_colour"], a.ParamOf("key_colour"));
    o.mask = Maybe<Image>(a["mask"], a.ParamOf("mask"));
    return Overlay(self, As<Image>(a["mark"], a.ParamOf("mark")), o);
  }
  // Reached when the table has a kImageOp entry without a branch above, so a new image operation
  // needs both.
  throw std::logic_error("no image operation " + n);
}

}  // namespace

std::string ParamSpec::DefaultText() const {
  // std::visit needs a call for each alternative of Value, so a type added to the variant needs an
  // overload here as well.
  struct Visit {
    std::string operator()(std::monostate) const { return "None"; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      // std::to_string writes six decimals; the loop drops trailing zeros but keeps one after the
      // point, so 3.0 goes from "3.000000" to "3.0" and still reads as a real number.
      std::string s = std::to_string(v);
      while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
      return s;
    }
    std::string operator()(bool v) const { return v ? "True" : "False"; }
    std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
    std::string operator()(const Colour& c) const {
      return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
             ")";
    }
    std::string operator()(const Image&) const { return "Image"; }
    std::string operator()(const Shadow&) const { return "Shadow()"; }
    std::string operator()(const MarkWidth&) const { return "None"; }
  };
  return std::visit(Visit{}, default_value);
}

// The static is built on the first call, once even with several threads, and is never changed
// afterwards. References and pointers into it, such as those from FindOperation, therefore stay
// valid until the program's static objects are destroyed.
const std::vector<OpSpec>& Operations() {
  static const std::vector<OpSpec> table = MakeTable();
  return table;
}

// Compares the Python name, so "gaussian_blur" is found and "gaussianBlur" gives nullptr, as does
// any unknown name.
const OpSpec* FindOperation(std::string_view name) {
  for (const OpSpec& op : Operations()) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

// An underscore is dropped and sets a flag that raises the next character if it is a lower-case
// ASCII letter: "key_colour" becomes "keyColour". The letter arithmetic does not depend on the
// locale.
std::string PhpName(std::string_view snake) {
  std::string out;
  bool upper = false;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // Cleared after any character, a digit too, so "a_1b" becomes "a1b" and the b is not raised.
    upper = false;
  }
  return out;
}

// A parameter with a default is shown with it, as in fit="inside", and a required one by name
// alone. Operations without parameters, such as flip, get no "Parameters:" heading.
std::string DocText(const OpSpec& op) {
  std::string doc = op.doc;
  if (!op.params.empty()) doc += "\n\nParameters:";
  for (const ParamSpec& p : op.params) {
    doc += "\n  " + p.name;
    if (!p.required) doc += "=" + p.DefaultText();
    doc += ": " + p.doc;
  }
  doc += "\n\nReturns: " + op.returns;
  return doc;
}

// Expects one Value for each of the Shadow entry's parameters, in table order. Types are checked
// while the fields are read and ranges after that.
Shadow MakeShadow(const std::vector<Value>& fields) {
  const Args a{*FindOperation("Shadow"), fields};
  Shadow s;
  s.dx = a.Int("dx"), s.dy = a.Int("dy"), s.blur = a.Real("blur");
  s.colour = a.Col("colour"), s.opacity = a.Int("opacity");
  if (s.opacity < 0 || s.opacity > 100)
    throw Error(ErrorKind::kValue, "opacity is a percentage, 0 to 100");
  // Written as a negated range so that NaN fails too: its comparisons are false, and a test for
  // blur < 0 or blur > 1000 would let it through.
  if (!(s.blur >= 0 && s.blur <= 1000))
    throw Error(ErrorKind::kValue, "the shadow's blur must be 0 to 1000 pixels");
  return s;
}

// self is dereferenced for the image, encode and save kinds and must not be null there; a function
// call may pass null.
Result Run(const OpSpec& op, const Image* self, const std::vector<Value>& values) {
  // Must come before any lookup, since Args indexes the values without a bounds check.
  if (values.size() != op.params.size()) throw std::logic_error("argument count of " + op.name);
  const Args a{op, values};
  for (size_t i = 0; i < op.params.size(); ++i) {
    const ParamSpec& p = op.params[i];
    // Refuses None up front with the argument's name, so the operation does not start on a partly
    // valid list.
    if (std::holds_alternative<std::monostate>(values[i]) && !p.nullable)
      throw Error(ErrorKind::kType, "argument \"" + p.name + "\" cannot be None");
  }
  switch (op.kind) {
    case OpKind::kImageOp:
      return RunImageOp(a, *self);
    case OpKind::kEncode:
      return Encode(*self, EncodeOptionsOf(a, ChosenFormat(a)));
    case OpKind::kSave: {
      // Text throws a type error unless the destination is a string, so a binding has to handle
      // file objects before it calls Run.
      const std::string& path = a.Text("destination");
      EncodeOptions o = EncodeOptionsOf(a, Format::kJpeg);
      // An explicit format wins over the path's suffix. None must be tested first, because
      // ChosenFormat would throw a type error on it.
      o.format = std::holds_alternative<std::monostate>(a["format"]) ? FormatOfPath(path)
                                                                     : ChosenFormat(a);
      o.strip = a.Bool("strip");
      SaveFile(*self, path, o);
      return std::monostate{};
    }
    case OpKind::kFunction:
      if (op.name == "measure_text")
        return MeasureText(a.Text("text"), a.Text("font"), a.Int("size"));
      // Any function but measure_text falls out to the throw below, as does a class.
      break;
    case OpKind::kClass:
      break;
  }
  throw std::logic_error("operation " + op.name + " is run by its binding");
}

}  // namespace pictora::pipeline
