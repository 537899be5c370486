"""A stand-in for the `pictora` package, for testing the demo server without the build.

It behaves like the component where the server depends on it: pictures are read from
files when a method runs, methods return 1 or 0 and leave their message for ErrorInfo,
unknown properties answer DispatchError 438. PIL stands in for the drawing and the encoder.
It records every call, and the folder each path lay in, so tests can check what the
server handed over.
"""
import builtins
import io
import os

from PIL import Image

NO_PICTURE = "装载文件失败,请检查原文件的合法性!"
calls = []  # (member, args) of every call on every object
folders = {}  # folder of every path handed over -> its permission bits at that time
watermark_error = None  # a DispatchError the watermark methods raise, when set


class DispatchError(Exception):
    def __init__(self, number, description):
        super().__init__(f"{number}: {description}")
        self.number = number
        self.description = description


class ByRef:
    def __init__(self, value=None):
        self.value = value


EXPLANATIONS = {NO_PICTURE: "No source picture.",
                "装载文件失败,请检查原文件的合法性---!": "No source picture (appended)."}


def explain(message, member=None):
    """The English of a message; None for those the stand-in does not know."""
    return EXPLANATIONS.get(message)


limits = {}  # what the server lowered the resource limits to


def set_limits(**lowered):
    limits.update(lowered)


def CreateObject(prog_id):
    classes = {"pictora.resize": Resize, "pictora.cimage": CImage, "pictora.cjpeg": CJpeg}
    if prog_id.lower() not in classes:
        raise DispatchError(429, "ActiveX 部件不能创建对象")
    return classes[prog_id.lower()]()


class Picture:
    def __init__(self, image):
        self.image = image


def LoadPicture(path):
    calls.append(("LoadPicture", (path,)))
    try:
        with Image.open(path) as im:
            return Picture(im.convert("RGB"))
    except Exception:
        raise DispatchError(481, "无效图片") from None


class CImage:
    """The bitmap as a PIL image; hdc is the object's id, which CJpeg looks up."""
    made = {}

    def __init__(self, image=None):
        self.image = image
        self.hdc = id(self) if image is not None else 0
        CImage.made[self.hdc] = self

    Width = property(lambda self: self.image.width if self.image else 0)
    Height = property(lambda self: self.image.height if self.image else 0)

    def CopyStdPicture(self, picture, bits=0):
        calls.append(("CopyStdPicture", (bits,)))
        self.__init__(picture.image)
        return True

    def Greyscale(self):
        calls.append(("Greyscale", ()))
        return CImage(self.image.convert("L").convert("RGB"))

    def Mirror(self, vertical):
        calls.append(("Mirror", (vertical,)))
        return CImage(self.image.transpose(Image.FLIP_TOP_BOTTOM if vertical else Image.FLIP_LEFT_RIGHT))

    def Rotate(self, degrees):
        calls.append(("Rotate", (degrees,)))
        d = degrees % 360
        return CImage(self.image.rotate(d, expand=True)) if d in (90, 180, 270) else None

    def Resample(self, w, h):
        calls.append(("Resample", (w, h)))
        return CImage(self.image.resize((w, h)))


class CJpeg:
    Quality = 75

    def SampleHDC(self, hdc, w, h):
        calls.append(("SampleHDC", (w, h)))
        self.image = CImage.made[hdc].image
        return 0

    def SaveBinary(self):
        out = io.BytesIO()
        self.image.save(out, "JPEG", quality=self.Quality)
        return out.getvalue()


def picture_size(data):
    """(width, height) of picture bytes that PIL reads; None for anything else."""
    if not data:
        return None
    try:
        with Image.open(io.BytesIO(data)) as im:
            return im.size
    except Exception:
        return None


def write_jpeg(path, source, w, h):
    """A real JPEG of the source stretched to w x h, so a browser can show it."""
    if path and w > 0 and h > 0:
        with Image.open(io.BytesIO(source)) as im:
            im.convert("RGB").resize((w, h)).save(path, "JPEG")


class Resize:
    _PROPERTIES = {"Quality", "TxtMarkFont", "TxtMarkWidth", "TxtMarkHeight", "MarkRotate"}

    def __init__(self):
        object.__setattr__(self, "_state", {"error": "", "source": None, "freed": False})

    def __setattr__(self, name, value):
        if name not in self._PROPERTIES:
            raise DispatchError(438, "对象不支持该属性或方法")
        calls.append((name, (value,)))

    def _record(self, member, *args):
        calls.append((member, args))
        for a in args:
            if isinstance(a, str) and os.path.isdir(os.path.dirname(a)):
                folders[os.path.dirname(a)] = os.stat(os.path.dirname(a)).st_mode & 0o777

    def _source(self):
        return picture_size(self._state["source"])

    def LoadSoucePic(self, path):
        self._record("LoadSoucePic", path)
        try:
            with builtins.open(path, "rb") as f:
                self._state["source"] = f.read() or None
        except OSError:
            self._state["source"] = None

    def GetSourceInfo(self, width, height):
        self._record("GetSourceInfo")
        size = self._source()
        if size is None:
            self._state["error"] = NO_PICTURE
            return 0
        width.value, height.value = size
        return 1

    def OutputSpic(self, path, w, h, rule):
        self._record("OutputSpic", path, w, h, rule)
        size = self._source()
        if size is None:
            self._state["error"] += "装载文件失败,请检查原文件的合法性---!"
            return 0
        sw, sh = size
        ratio = sw / sh
        cx, cy = {0: (w, h), 1: (w, w / ratio), 2: (ratio * h, h),
                  3: (w * sw, h * sh)}.get(rule, (0, 0))
        write_jpeg(path, self._state["source"], round(cx), round(cy))
        return 1

    def OutputBinary(self, w, h, rule):
        self._record("OutputBinary", w, h, rule)
        size = self._source()
        if size is None:
            self._state["error"] = NO_PICTURE
            return None
        sw, sh = size
        cx, cy = {0: (w, h), 1: (w, round(w * sh / sw)), 2: (round(h * sw / sh), h),
                  3: (w * sw, h * sh)}.get(rule, (0, 0))
        out = io.BytesIO()
        with Image.open(io.BytesIO(self._state["source"])) as im:
            im.convert("RGB").resize((cx, cy)).save(out, "JPEG")
        return out.getvalue() + b"\x00\x00"

    def CropImage(self, path, left, top, width, height):
        self._record("CropImage", path, left, top, width, height)
        if self._source() is None:
            self._state["error"] = NO_PICTURE
            return 0
        write_jpeg(path, self._state["source"], width, height)
        return 1

    def RotateImg(self, path, angle, colour, auto_size=True):
        self._record("RotateImg", path, angle, colour, auto_size)
        size = self._source()
        if size is None:
            self._state["error"] = NO_PICTURE
            return 0
        w, h = size
        write_jpeg(path, self._state["source"],
                   *((h, w) if auto_size and angle % 180 == 90 else (w, h)))
        return 1

    def _watermark(self, member, path, *args):
        self._record(member, path, *args)
        if watermark_error:
            raise watermark_error
        size = self._source()
        if size is None:
            self._state["error"] = NO_PICTURE
            return 0
        write_jpeg(path, self._state["source"], *size)
        return 1

    def AddTxtMark(self, path, *args):
        return self._watermark("AddTxtMark", path, *args)

    def AddImgMark(self, path, *args):
        return self._watermark("AddImgMark", path, *args)

    def AddImgMarkByPng(self, path, *args):
        return self._watermark("AddImgMarkByPng", path, *args)

    def LoadImgMarkPic(self, path):
        self._record("LoadImgMarkPic", path)

    def _diagnostic(self, member, src, save, key, dc, radius, kind):
        self._record(member, src, save, key, dc, radius)
        try:
            with Image.open(src) as im:
                picture = im.convert("RGB")
        except Exception:
            raise DispatchError(91, "对象变量或 With 块变量未设置") from None
        if kind == "mask":
            picture = picture.convert("L").point(lambda v: 255).convert("RGB")
        picture.save(save, "BMP")
        return 0

    def Test2(self, src, save, key, dc, radius):
        return self._diagnostic("Test2", src, save, key, dc, radius, "blur")

    def DebugInfo(self, src, save, key, dc, radius):
        return self._diagnostic("DebugInfo", src, save, key, dc, radius, "mask")

    def ErrorInfo(self):
        return self._state["error"]

    def CopyRight(self):
        return "Brindo Image Library7.0\r\nVersion 3.0\r\nLinux edition"

    def Free(self):
        self._state["freed"] = True
        return 1


# ---- pictora.Image, as far as the demo uses it ----

class Shadow:
    def __init__(self, **fields):
        self.fields = fields


class PipelineImage:
    """A PIL picture with the pipeline's operations the demo calls, each recorded."""

    def __init__(self, image):
        self.image = image

    def thumbnail(self, width, height=None):
        calls.append(("Image.thumbnail", (width, height)))
        return PipelineImage(self.image.resize((width, max(1, round(self.image.height * width / self.image.width)))))

    def text(self, line, **options):
        calls.append(("Image.text", (line, tuple(sorted(options)))))
        return self

    def overlay(self, mark, **options):
        calls.append(("Image.overlay", (mark.image.size, tuple(sorted(options.items())))))
        return self

    def tobytes(self, fmt, quality=None):
        calls.append(("Image.tobytes", (fmt, quality)))
        out = io.BytesIO()
        self.image.convert("RGB").save(out, {"jpeg": "JPEG", "webp": "WEBP", "png": "PNG"}.get(fmt, "PNG"))
        return out.getvalue()


def open(source):  # noqa: A001 - the package's own name
    calls.append(("open", (source if isinstance(source, str) else "<bytes>",)))
    return PipelineImage(Image.open(source if isinstance(source, str) else io.BytesIO(source)).convert("RGB"))
