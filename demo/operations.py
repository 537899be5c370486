"""The demo's operations: form fields in, one script call on a Resize object out.

Each operation reads its parameters from the submitted form, checks them against fixed
ranges, and calls the Resize member the way a page script would. Colours come from the
page as "#rrggbb" and are handed over in the order each member takes them.
"""
import base64
import math
import os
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


def mib(n):
    """A byte count as a person reads a limit: "8 MiB", "1.5 MiB"."""
    value = n / (1024 * 1024)
    return f"{value:.0f} MiB" if value.is_integer() else f"{value:.1f} MiB"


class Calls(list):
    """The calls of an operation, with the notes the page shows beside the result."""

    def __init__(self, calls, notes=()):
        super().__init__(calls)
        self.notes = list(notes)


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
    return Calls([Call("CropImage", target, left, top, width, height)],
                 crop_notes(left, top, width, height, source))


def crop_notes(left, top, width, height, source):
    """What the page says when the rectangle reaches past the picture."""
    if source is None:
        return []
    sw, sh = source
    if left >= 0 and top >= 0 and left + width <= sw and top + height <= sh:
        return []
    inside = max(0, min(left + width, sw) - max(left, 0)) * max(0, min(top + height, sh) - max(top, 0))
    share = "all" if inside == 0 else f"{100 - 100 * inside // (width * height)}%"
    return [f"The rectangle ({left}, {top}) {width} × {height} reaches past the {sw} × {sh} "
            f"picture, so {share} of the result lies outside it. There CropImage copies no "
            "pixels, and what shows is the canvas every output of the component starts "
            "from: its own colour-spectrum picture (hues across, fading to grey downwards), "
            f"stretched to {width} × {height}. The component has always done so; scripts "
            "that want a plain border crop inside the picture or paint one themselves."]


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
    placed = text_placement(source)
    calls.append(Call("let", "TxtMarkHeight",
                      int_field(fields, "TxtMarkHeight", 0, 1000, placed["TxtMarkHeight"])))
    calls.append(Call("let", "MarkRotate", int_field(fields, "MarkRotate", 0, 360, 0)))
    text = fields.get("strText", "")
    if not 0 < len(text) <= 200:
        raise BadRequest("strText must hold 1 to 200 characters")
    calls.append(Call(
        "AddTxtMark", target, text,
        # Pure white is the blends' key colour: white letters would show only their edges.
        colour_value(colour_field(fields, "TextColor", "#f4f4f4")),
        int_field(fields, "lTop", -POSITION, POSITION, placed["lTop"]),
        int_field(fields, "lLeft", -POSITION, POSITION, placed["lLeft"]),
        int_field(fields, "nTxtOpacity", -1000, 1000, 100),
        colour_value(colour_field(fields, "nShadeColor", "#000000")),
        int_field(fields, "nShadeOpacity", -1000, 1000, 100),
        int_field(fields, "nShadeAngle", -3600, 3600, 45),
        int_field(fields, "nShadeDistance", 0, 200, 0),
        int_field(fields, "nShadeBlur", 0, 50, 0)))
    return calls


def text_placement(source):
    """Where a text watermark goes when the form leaves it open: characters about a
    fifteenth of the picture's smaller side high, at the bottom-left with a margin, off the
    sky of a photo. TxtMarkHeight v gives characters 4 x v pixels high; the line's cell is
    about 1.25 characters high."""
    if source is None:
        return {"TxtMarkHeight": 9, "lTop": 20, "lLeft": 20}
    w, h = source
    em = max(12, round(min(w, h) / 15))
    margin = max(4, round(min(w, h) * 0.04))
    return {"TxtMarkHeight": max(3, round(em / 4)), "lLeft": margin,
            "lTop": max(0, h - margin - round(em * 1.25))}


def mark_width(source, sample):
    """The width a bundled watermark is drawn at for a picture: a quarter of the picture's
    width for the logo, a fifth of its smaller side for the badge, in steps of 20 pixels
    (so a few sizes serve every picture) from 40 to 600."""
    if source is None:
        return None
    w, h = source
    wanted = w / 4 if sample != "badge" else min(w, h) / 5
    return int(min(600, max(40, 20 * round(wanted / 20))))


BUNDLED_WIDTHS = {"logo": 200, "logo-mask": 200, "badge": 160}  # as make_samples draws them


def scale_bundled_marks(files, shown, source, folder):
    """The bundled watermark pictures (logo, its mask, the badge) drawn anew at a size that
    suits the source picture, in place of the fixed-size samples; uploads stay as sent."""
    import make_samples  # the demo's own module, beside this one
    # A bundled picture is shown by its file name; an upload by its role.
    by_file = {file_name: name for name, (file_name, _) in make_samples.SAMPLES.items()}
    for role in ("mark", "mask", "png"):
        path = files.get(role)
        name = by_file.get(shown.get(path))
        if path is None or name is None:
            continue
        width = mark_width(source, name)
        if width is None or width == BUNDLED_WIDTHS.get(name):
            continue  # the bundled file is already that size
        scaled = make_samples.scaled(folder, name, width)
        files[role] = scaled
        shown[scaled] = os.path.basename(scaled)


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


class Job:
    """An operation that is not one Resize call whose JPEG file is read back: it runs itself
    (run(component, quality) -> (bytes, None) or (None, message)) and says what its result
    is (result_type) and which further pictures the page shows (pictures)."""
    member = ""
    result_type = "image/jpeg"
    notes = ()

    def __init__(self):
        self.pictures = []


class BitmapJob(Job):
    """The cImage operation: the picture copied into a cImage, each step a new cImage made
    from the one before (the copy-making members never change their object), and the last
    one sampled and encoded by cJpeg."""

    def __init__(self, source, steps):
        super().__init__()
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


class BlurJob(Job):
    """The diagnostic methods: Test2 writes the picture box-blurred as a BMP file, and
    DebugInfo writes it as a black-and-white mask of one colour; both files are shown as
    the pictures they are. They raise their failures and always return 0."""
    member = "Test2"
    result_type = "image/bmp"

    def __init__(self, source, folder, key, blur):
        super().__init__()
        self.source = source
        self.blurred = os.path.join(folder, "blurred.bmp")
        self.mask = os.path.join(folder, "mask.bmp")
        self.key, self.blur = key, blur
        self.notes = [f"Test2 box-blurs the picture over a square of {2 * blur + 1} × "
                      f"{2 * blur + 1} pixels and writes a BMP file; DebugInfo writes the "
                      f"picture as a mask, black where a pixel has exactly the colour "
                      f"crMask = {self.key!r} (pixel order 0x00RRGGBB) and white elsewhere. "
                      "Both are diagnostic methods: they keep no state, raise their failures "
                      "and return 0. desDC is 0: a server has no screen to draw on."]

    def calls(self):
        return [Call("Test2", self.source, self.blurred, 0, 0, self.blur),
                Call("DebugInfo", self.source, self.mask, self.key, 0, self.blur)]

    def text(self, names, quality, lang=None):
        names = {**names, self.blurred: "blurred.bmp", self.mask: "mask.bmp"}
        return resize_script(self.calls(), names, lang)

    def run(self, component, quality):
        r = component.CreateObject("Pictora.Resize")
        try:
            for call in self.calls():
                call.run(r)
        finally:
            r.Free()
        with open(self.blurred, "rb") as f:
            blurred = f.read()
        with open(self.mask, "rb") as f:
            self.pictures = [{"title": "DebugInfo: the mask of crMask (BMP)", "type": "image/bmp",
                              "data": base64.b64encode(f.read()).decode("ascii")}]
        return blurred, None


def blur(fields, target, files, source):
    key = pixel_word(colour_field(fields, "crMask", "#ffffff"))
    return BlurJob(files["picture"], os.path.dirname(target), key,
                   int_field(fields, "BlurValue", 0, 100, 4))


class PipelineJob(Job):
    """The pipeline operation: one decode, a thumbnail, a line of text anchored
    bottom-right with a soft shadow and a badge scaled to 15% of the width at top-right,
    all in memory through pictora.Image, then one encode in the chosen format."""
    member = "pictora.Image"

    def __init__(self, source, badge, width, text, size, fmt):
        super().__init__()
        self.source, self.badge = source, badge
        self.width, self.line, self.size, self.format = width, text, size, fmt
        self.result_type = FORMATS[fmt][0]

    def text(self, names, quality, lang=None):
        lang = lang or PYTHON
        q = lang.literal
        src, badge = q(names.get(self.source)), q(names.get(self.badge))
        quality = None if self.format == "png" else quality
        if lang is PHP:
            quality_arg = "" if quality is None else f", quality: {quality}"
            return [f"$badge = Pictora\\Image::open({badge});",
                    f"$img = Pictora\\Image::open({src})->thumbnail({self.width})",
                    f"    ->text({q(self.line)}, size: {self.size}, anchor: 'bottom-right', "
                    f"shadow: new Pictora\\Shadow())",
                    "    ->overlay($badge, width: 0.15, anchor: 'top-right', margin: 16);",
                    f"$data = $img->toBytes({q(self.format)}{quality_arg});"]
        quality_arg = "" if quality is None else f", quality={quality}"
        return [f"badge = pictora.open({badge})",
                f"img = (pictora.open({src}).thumbnail({self.width})",
                f"       .text({q(self.line)}, size={self.size}, anchor=\"bottom-right\", "
                f"shadow=pictora.Shadow())",
                "       .overlay(badge, width=0.15, anchor=\"top-right\", margin=16))",
                f"data = img.tobytes({q(self.format)}{quality_arg})"]

    def run(self, component, quality):
        badge = component.open(self.badge)
        img = (component.open(self.source).thumbnail(self.width)
               .text(self.line, size=self.size, anchor="bottom-right", shadow=component.Shadow())
               .overlay(badge, width=0.15, anchor="top-right", margin=16))
        return img.tobytes(self.format, quality=None if self.format == "png" else quality), None


def pipeline(fields, target, files, source):
    width = int_field(fields, "width", 16, 2000, 480)
    check_size(width, width * 4)
    text = fields.get("line", "").strip() or "© Pictora"
    if len(text) > 200:
        raise BadRequest("line must hold at most 200 characters")
    return PipelineJob(files["picture"], files["png"], width, text,
                       int_field(fields, "lineSize", 6, 200, 20), format_field(fields))


# The output formats every operation offers: the picture as the component makes it (JPEG,
# or BMP for the diagnostics), or encoded again from its pixels through pictora.Image (the
# pipeline operation encodes its own pixels once). name -> (MIME type, file ending)
FORMATS = {"jpeg": ("image/jpeg", "jpg"), "webp": ("image/webp", "webp"),
           "avif": ("image/avif", "avif"), "png": ("image/png", "png")}


def format_field(fields):
    return choice_field(fields, "format", tuple(FORMATS), "jpeg")


def converted_lines(fmt, quality, lang=None):
    """The lines that encode the component's result again as `fmt` through pictora.Image."""
    lang = lang or PYTHON
    quality = None if fmt == "png" else quality
    if lang is PHP:
        q = "" if quality is None else f", quality: {quality}"
        return [f"$data = Pictora\\Image::fromBytes($jpeg)->toBytes('{fmt}'{q});"]
    q = "" if quality is None else f", quality={quality}"
    return [f"data = pictora.open(jpeg).tobytes({fmt!r}{q})"]


PREVIEW_SIDE = 1200


def preview(fields, target, files, source):
    """The original as the component reads it, for pictures a browser may not show (HEIC,
    AVIF): a JPEG at most PREVIEW_SIDE pixels wide or high, proportions kept."""
    if source is None:
        return [Call("OutputSpic", target, 0, 0, 1)]  # fails with the component's message
    w, h = source
    if w >= h:
        return [Call("OutputSpic", target, min(w, PREVIEW_SIDE), 0, 1)]
    return [Call("OutputSpic", target, 0, min(h, PREVIEW_SIDE), 2)]


# name -> (label, member that does the work, builder of the calls)
OPERATIONS = {
    "thumbnail": ("Thumbnail", "OutputSpic", thumbnail),
    "crop": ("Crop", "CropImage", crop),
    "rotate": ("Rotate", "RotateImg", rotate),
    "text": ("Text watermark", "AddTxtMark", text_mark),
    "image": ("Image watermark", "AddImgMark", image_mark),
    "png": ("PNG watermark", "AddImgMarkByPng", png_mark),
    "bitmap": ("cImage: grey, mirror, turn, resample", "cImage", bitmap),
    "blur": ("Blur and mask (diagnostics)", "Test2", blur),
    "pipeline": ("Pipeline: thumbnail, text and badge in memory", "pictora.Image", pipeline),
    # Not offered as an operation: the page asks for it to show an upload it cannot show.
    "preview": ("Preview", "OutputSpic", preview),
}
