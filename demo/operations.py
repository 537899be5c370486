"""The demo's operations: form fields in, one script call on a Resize object out.

Each operation reads its parameters from the submitted form, checks them against fixed
ranges, and calls the Resize member the way a page script would. Colours come from the
page as "#rrggbb" and are handed over in the order each member takes them.
"""
import math
import re


class BadRequest(Exception):
    """A request the demo refuses before the component sees it (HTTP status, message)."""

    def __init__(self, message, status=400):
        super().__init__(message)
        self.status = status
        self.message = message


# Largest result the demo will make, so one visitor cannot make the server draw a
# canvas of gigabytes.
MAX_SIDE = 4000
MAX_PIXELS = 12_000_000
POSITION = 100_000  # positions and offsets may lie well outside the picture


def _text(fields, name, default):
    """The field's text, or None when it is empty and a default stands in for it."""
    text = fields.get(name, "").strip()
    if text == "" and default is None:
        raise BadRequest(f"{name} is missing")
    return text or None


def int_field(fields, name, lo, hi, default=None):
    text = _text(fields, name, default)
    if text is None:
        return default
    if not re.fullmatch(r"[+-]?\d{1,9}", text):
        raise BadRequest(f"{name} must be a whole number")
    return _in_range(name, int(text), lo, hi)


def float_field(fields, name, lo, hi, default=None):
    text = _text(fields, name, default)
    if text is None:
        return default
    try:
        value = float(text)
    except ValueError:
        raise BadRequest(f"{name} must be a number") from None
    return _in_range(name, value, lo, hi)


def _in_range(name, value, lo, hi):
    if not (math.isfinite(value) and lo <= value <= hi):
        raise BadRequest(f"{name} must lie between {lo} and {hi}")
    return value


def colour_field(fields, name, default):
    """"#rrggbb" -> (red, green, blue)."""
    text = fields.get(name, "").strip() or default
    if not re.fullmatch(r"#[0-9a-fA-F]{6}", text):
        raise BadRequest(f"{name} must be a colour like #ff8800")
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


class Hex(int):
    """A colour: an int that the shown script writes in hexadecimal."""

    def __repr__(self):
        return f"0x{int(self):06X}"


def colour_value(rgb):
    """The 0x00BBGGRR colour value that text, brushes and backgrounds take."""
    r, g, b = rgb
    return Hex(r | g << 8 | b << 16)


def pixel_word(rgb):
    """The 0x00RRGGBB pixel word that key colours are compared with."""
    r, g, b = rgb
    return Hex(r << 16 | g << 8 | b)


def bool_field(fields, name):
    return fields.get(name, "") in ("1", "on", "true")


def choice_field(fields, name, choices, default):
    value = fields.get(name, "") or default
    if value not in choices:
        raise BadRequest(f"{name} must be one of {', '.join(choices)}")
    return value


def check_size(width, height):
    if width > MAX_SIDE or height > MAX_SIDE or width * height > MAX_PIXELS:
        raise BadRequest(f"the result would be {width} x {height} pixels; this demo makes "
                         f"at most {MAX_SIDE} pixels a side and {MAX_PIXELS} pixels in all",
                         status=413)


def thumbnail_size(rule, w, h, source):
    """The result size the sizing rules give, to refuse oversized requests up front."""
    if source is None:
        return 0, 0
    sw, sh = source
    ratio = sw / sh if sh else 0.0
    sizes = {0: (w, h), 1: (w, w / ratio if ratio else 0), 2: (ratio * h, h),
             3: (w * sw, h * sh)}
    cx, cy = sizes.get(rule, (0, 0))
    return abs(round(cx)), abs(round(cy))


def rotated_size(angle, auto_size, source):
    if source is None:
        return 0, 0
    w, h = source
    if not auto_size:
        return w, h
    t = angle * 3.1415926 / 180
    c, s = abs(math.cos(t)), abs(math.sin(t))
    return round(w * c + h * s), round(w * s + h * c)


class Call:
    """One member call, kept so the page can show the script line that ran."""

    def __init__(self, member, *args):
        self.member = member
        self.args = args

    def run(self, resize):
        args = [int(a) if isinstance(a, Hex) else a for a in self.args]
        if self.member == "let":
            setattr(resize, *args)
            return None
        return getattr(resize, self.member)(*args)

    def text(self, names, lang=None):
        """The call as a line of Python (or of `lang`, e.g. PHP); names maps server paths to
        the names shown."""
        lang = lang or PYTHON
        shown = [lang.literal(names.get(a, a) if isinstance(a, str) else a) for a in self.args]
        if self.member == "let":
            return f"{lang.member('r', self.args[0])} = {shown[1]}{lang.end}"
        return f"{lang.member('r', self.member)}({', '.join(shown)}){lang.end}"


class ScriptLanguage:
    """How the shown script is written in one host language: variables, members, literals,
    object creation and the end of a statement."""

    def __init__(self, variable, member, end, true, false, quote, create, load_picture):
        self.variable, self.member, self.end = variable, member, end
        self.true, self.false, self.quote = true, false, quote
        self.create, self.load_picture = create, load_picture

    def literal(self, value):
        if isinstance(value, str):
            return self.quote(value)
        if isinstance(value, bool):
            return self.true if value else self.false
        if isinstance(value, float) and value.is_integer():
            return str(int(value))
        return str(value)


def resize_script(calls, names, lang=None):
    """The lines of a script (Python, or `lang`) that makes a Resize and makes the calls
    on it; names maps server paths to the names shown."""
    lang = lang or PYTHON
    create = f"{lang.variable('r')} = {lang.create('Pictora.Resize')}{lang.end}"
    return [create] + [c.text(names, lang) for c in calls]


def _php_quote(text):
    # Single quotes: nothing inside is interpolated; only \ and ' are escaped.
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


PYTHON = ScriptLanguage(
    variable=lambda name: name, member=lambda obj, name: f"{obj}.{name}", end="",
    true="True", false="False", quote=repr,
    create=lambda progid: f'pictora.CreateObject("{progid}")',
    load_picture=lambda path: f"pictora.LoadPicture({path})")
# The same calls as a PHP page script makes them through the pictora extension's COM class.
PHP = ScriptLanguage(
    variable=lambda name: f"${name}", member=lambda obj, name: f"${obj}->{name}", end=";",
    true="true", false="false", quote=_php_quote,
    create=lambda progid: f'new COM("{progid}")',
    load_picture=lambda path: f"Pictora\\LoadPicture({path})")


def thumbnail(fields, target, files, source):
    rule = int_field(fields, "lngType", 0, 3, 1)
    form = choice_field(fields, "form", ("file", "binary"), "file")
    if form == "binary":
        w = int_field(fields, "w", 0, MAX_SIDE, 0)
        h = int_field(fields, "h", 0, MAX_SIDE, 0)
    else:
        w = float_field(fields, "w", 0, MAX_SIDE, 0.0)
        h = float_field(fields, "h", 0, MAX_SIDE, 0.0)
    check_size(*thumbnail_size(rule, w, h, source))
    if form == "binary":
        return [Call("OutputBinary", w, h, rule)]
    return [Call("OutputSpic", target, w, h, rule)]


def crop(fields, target, files, source):
    left = int_field(fields, "lLeft", -POSITION, POSITION, 0)
    top = int_field(fields, "lTop", -POSITION, POSITION, 0)
    width = int_field(fields, "lWidth", 1, MAX_SIDE)
    height = int_field(fields, "lHeight", 1, MAX_SIDE)
    check_size(width, height)
    return [Call("CropImage", target, left, top, width, height)]


def rotate(fields, target, files, source):
    angle = int_field(fields, "nAngle", -3600, 3600, 0)
    background = colour_value(colour_field(fields, "bgColor", "#ffffff"))
    auto_size = bool_field(fields, "autoSize")
    check_size(*rotated_size(angle, auto_size, source))
    return [Call("RotateImg", target, angle, background, auto_size)]


def text_mark(fields, target, files, source):
    calls = []
    font = fields.get("TxtMarkFont", "").strip()
    if len(font) > 100:
        raise BadRequest("TxtMarkFont is too long")
    if font:
        calls.append(Call("let", "TxtMarkFont", font))
    calls.append(Call("let", "TxtMarkHeight", int_field(fields, "TxtMarkHeight", 0, 1000, 0)))
    calls.append(Call("let", "MarkRotate", int_field(fields, "MarkRotate", 0, 360, 0)))
    text = fields.get("strText", "")
    if not 0 < len(text) <= 200:
        raise BadRequest("strText must hold 1 to 200 characters")
    calls.append(Call(
        "AddTxtMark", target, text,
        # Pure white is the blends' key colour: white letters would show only their edges.
        colour_value(colour_field(fields, "TextColor", "#f4f4f4")),
        int_field(fields, "lTop", -POSITION, POSITION, 0),
        int_field(fields, "lLeft", -POSITION, POSITION, 0),
        int_field(fields, "nTxtOpacity", -1000, 1000, 100),
        colour_value(colour_field(fields, "nShadeColor", "#000000")),
        int_field(fields, "nShadeOpacity", -1000, 1000, 100),
        int_field(fields, "nShadeAngle", -3600, 3600, 45),
        int_field(fields, "nShadeDistance", 0, 200, 0),
        int_field(fields, "nShadeBlur", 0, 50, 0)))
    return calls


def image_mark(fields, target, files, source):
    calls = [Call("LoadImgMarkPic", files["mark"])]
    args = [target,
            int_field(fields, "lTop", -POSITION, POSITION, 0),
            int_field(fields, "lLeft", -POSITION, POSITION, 0),
            pixel_word(colour_field(fields, "TransColor", "#ffffff")),
            int_field(fields, "nOpacity", -1000, 1000, 100)]
    if files.get("mask"):
        args.append(files["mask"])
    calls.append(Call("AddImgMark", *args))
    return calls


def png_mark(fields, target, files, source):
    return [Call("AddImgMarkByPng", target, files["png"],
                 int_field(fields, "lTop", -POSITION, POSITION, 0),
                 int_field(fields, "lLeft", -POSITION, POSITION, 0),
                 int_field(fields, "nOpacity", -1000, 1000, 100))]


class BitmapJob:
    """The cImage operation: the picture copied into a cImage, each step a new cImage made
    from the one before (the copy-making members never change their object), and the last
    one sampled and encoded by cJpeg."""

    def __init__(self, source, steps):
        self.source = source
        self.steps = steps  # (member, args) on the current cImage
        self.member = steps[-1][0] if steps else "CopyStdPicture"

    def text(self, names, quality, lang=None):
        lang = lang or PYTHON
        v, m, end = lang.variable, lang.member, lang.end
        lines = [f"{v('picture')} = {lang.load_picture(lang.literal(names.get(self.source)))}{end}",
                 f"{v('img')} = {lang.create('Pictora.cImage')}{end}",
                 f"{m('img', 'CopyStdPicture')}({v('picture')}, 24){end}"]
        lines += [f"{v('img')} = {m('img', member)}({', '.join(lang.literal(a) for a in args)}){end}"
                  for member, args in self.steps]
        return lines + [f"{v('j')} = {lang.create('Pictora.cJpeg')}{end}",
                        f"{m('j', 'Quality')} = {quality}{end}",
                        f"{m('j', 'SampleHDC')}({m('img', 'hdc')}, {m('img', 'Width')}, "
                        f"{m('img', 'Height')}){end}",
                        f"{v('jpeg')} = {m('j', 'SaveBinary')}(){end}"]

    def run(self, component, quality):
        """The JPEG bytes, or a message when a step gave nothing (DispatchError passes)."""
        image = component.CreateObject("Pictora.cImage")
        if not image.CopyStdPicture(component.LoadPicture(self.source), 24):
            return None, "CopyStdPicture returned False"
        for member, args in self.steps:
            image = getattr(image, member)(*args)
            if image is None or not image.hdc:
                return None, f"{member} made no bitmap"
        jpeg = component.CreateObject("Pictora.cJpeg")
        jpeg.Quality = quality
        jpeg.SampleHDC(image.hdc, image.Width, image.Height)
        return jpeg.SaveBinary(), None


def bitmap(fields, target, files, source):
    steps = []
    if bool_field(fields, "Greyscale"):
        steps.append(("Greyscale", ()))
    mirror = choice_field(fields, "mirror", ("none", "left-right", "top-bottom"), "none")
    if mirror != "none":
        steps.append(("Mirror", (mirror == "top-bottom",)))
    degrees = int(choice_field(fields, "Degrees", ("0", "90", "180", "270"), "0"))
    if degrees:
        steps.append(("Rotate", (degrees,)))
    width, height = source or (0, 0)
    if degrees in (90, 270):
        width, height = height, width
    new_width = int_field(fields, "lWidth", 0, MAX_SIDE, 0)
    new_height = int_field(fields, "lHeight", 0, MAX_SIDE, 0)
    if new_width or new_height:
        # A side left at 0 follows the other in proportion.
        if not new_height and width:
            new_height = max(1, round(new_width * height / width))
        if not new_width and height:
            new_width = max(1, round(new_height * width / height))
        check_size(new_width, new_height)
        steps.append(("Resample", (new_width, new_height)))
    return BitmapJob(files["picture"], steps)


class PipelineJob:
    """The pipeline operation: one decode, a thumbnail, a line of text anchored
    bottom-right with a soft shadow and a badge scaled to 15% of the width at top-right,
    all in memory through pictora.Image, then one encode in the chosen format."""

    def __init__(self, source, badge, width, text, size):
        self.source, self.badge = source, badge
        self.width, self.line, self.size = width, text, size
        self.member = "pictora.Image"

    def text(self, names, fmt, quality, lang=None):
        lang = lang or PYTHON
        q = lang.literal
        src, badge = q(names.get(self.source)), q(names.get(self.badge))
        if lang is PHP:
            quality_arg = "" if quality is None else f", quality: {quality}"
            return [f"$badge = Pictora\\Image::open({badge});",
                    f"$img = Pictora\\Image::open({src})->thumbnail({self.width})",
                    f"    ->text({q(self.line)}, size: {self.size}, anchor: 'bottom-right', "
                    f"shadow: new Pictora\\Shadow())",
                    "    ->overlay($badge, width: 0.15, anchor: 'top-right', margin: 16);",
                    f"$data = $img->toBytes({q(fmt)}{quality_arg});"]
        quality_arg = "" if quality is None else f", quality={quality}"
        return [f"badge = pictora.open({badge})",
                f"img = (pictora.open({src}).thumbnail({self.width})",
                f"       .text({q(self.line)}, size={self.size}, anchor=\"bottom-right\", "
                f"shadow=pictora.Shadow())",
                "       .overlay(badge, width=0.15, anchor=\"top-right\", margin=16))",
                f"data = img.tobytes({q(fmt)}{quality_arg})"]

    def run(self, component, fmt, quality):
        """The encoded bytes, or a message (the pipeline's exceptions pass)."""
        badge = component.open(self.badge)
        img = (component.open(self.source).thumbnail(self.width)
               .text(self.line, size=self.size, anchor="bottom-right", shadow=component.Shadow())
               .overlay(badge, width=0.15, anchor="top-right", margin=16))
        return img.tobytes(fmt, quality=quality), None


def pipeline(fields, target, files, source):
    width = int_field(fields, "width", 16, 2000, 480)
    check_size(width, width * 4)
    text = fields.get("line", "").strip() or "© Pictora"
    if len(text) > 200:
        raise BadRequest("line must hold at most 200 characters")
    return PipelineJob(files["picture"], files["png"], width, text,
                       int_field(fields, "lineSize", 6, 200, 20))


# The output formats every operation offers: the component's JPEG as it is, or the
# result encoded again from its pixels through pictora.Image (the pipeline operation
# encodes its own pixels once). name -> (MIME type, file ending)
FORMATS = {"jpeg": ("image/jpeg", "jpg"), "webp": ("image/webp", "webp"),
           "avif": ("image/avif", "avif"), "png": ("image/png", "png")}


def converted_lines(fmt, quality, lang=None):
    """The lines that turn the component's JPEG into `fmt` through pictora.Image."""
    lang = lang or PYTHON
    if lang is PHP:
        q = "" if quality is None else f", quality: {quality}"
        return [f"$data = Pictora\\Image::fromBytes($jpeg)->toBytes('{fmt}'{q});"]
    q = "" if quality is None else f", quality={quality}"
    return [f"data = pictora.open(jpeg).tobytes({fmt!r}{q})"]


# name -> (label, member that does the work, builder of the calls)
OPERATIONS = {
    "thumbnail": ("Thumbnail", "OutputSpic", thumbnail),
    "crop": ("Crop", "CropImage", crop),
    "rotate": ("Rotate", "RotateImg", rotate),
    "text": ("Text watermark", "AddTxtMark", text_mark),
    "image": ("Image watermark", "AddImgMark", image_mark),
    "png": ("PNG watermark", "AddImgMarkByPng", png_mark),
    "bitmap": ("cImage: grey, mirror, turn, resample", "cImage", bitmap),
    "pipeline": ("Pipeline: thumbnail, text and badge in memory", "pictora.Image", pipeline),
}

# The call that tells whether an operation's member exists in this build (see
# Demo._probe_members): an empty target path, and arguments of the right count; a Resize
# member unless another class is named first.
PROBES = {
    "thumbnail": ("OutputSpic", ("", 0, 0, 0)),
    "crop": ("CropImage", ("", 0, 0, 1, 1)),
    "rotate": ("RotateImg", ("", 0, 0)),
    "text": ("AddTxtMark", ("", "x", 0, 0, 0)),
    "image": ("AddImgMark", ("", 0, 0, 0, 100)),
    "png": ("AddImgMarkByPng", ("", "", 0, 0, 100)),
    "bitmap": ("Pictora.cImage", "Rotate", (0,)),  # an angle that makes no copy
    "pipeline": None,  # the package's pictora.Image: there when the package has it
}
