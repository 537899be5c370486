# The type stub of the pictora package, made from the type library by
# `python3 -m pictora._typelib`; a test checks that it is current.
import os
from typing import Any, BinaryIO, Literal, Self, overload

class DispatchError(Exception):
    number: int
    description: str

class MemberNotFoundError(DispatchError, AttributeError): ...

class ByRef:
    value: Any
    def __init__(self, value: Any = None) -> None: ...

class Method:
    signature: str
    def __call__(self, *args: Any, **kwargs: Any) -> Any: ...

class Object:
    def __getattr__(self, name: str) -> Any: ...
    def __setattr__(self, name: str, value: Any) -> None: ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class _Resize:
    """The members of Pictora.Resize."""
    Quality: int  # write-only
    TxtMarkFont: str  # write-only
    TxtMarkWidth: int  # write-only
    TxtMarkHeight: int  # write-only
    MarkRotate: int  # write-only
    TxtMarkItalic: bool  # write-only
    TxtMarkUnderline: bool  # write-only
    TxtMarkStrikethrough: bool  # write-only
    TxtMarkBond: bool  # write-only
    def LoadSoucePic(self, FilePath: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> Any:
        """LoadSoucePic(FilePath) -> Variant

        Method 10 of Pictora.Resize.

        Parameters:
            FilePath: String (a file name: str, bytes or a path-like)

        Returns: Variant.
        """
        ...
    def LoadImgMarkPic(self, FilePath: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> Any:
        """LoadImgMarkPic(FilePath) -> Variant

        Method 11 of Pictora.Resize.

        Parameters:
            FilePath: String (a file name: str, bytes or a path-like)

        Returns: Variant.
        """
        ...
    def OutputSpic(self, strOutputPic: str | bytes | os.PathLike[str] | os.PathLike[bytes], w: float | int, h: float | int, lngType: int) -> int:
        """OutputSpic(strOutputPic, w, h, lngType) -> Long

        Method 12 of Pictora.Resize.

        Parameters:
            strOutputPic: String (a file name: str, bytes or a path-like)
            w: Single
            h: Single
            lngType: Long

        Returns: Long.
        """
        ...
    def OutputBinary(self, w: int, h: int, lngType: int) -> Any:
        """OutputBinary(w, h, lngType) -> Variant

        Method 13 of Pictora.Resize.

        Parameters:
            w: Long
            h: Long
            lngType: Long

        Returns: Variant.
        """
        ...
    def CropImage(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], lLeft: int, lTop: int, lWidth: int, lHeight: int) -> int:
        """CropImage(TargetFile, lLeft, lTop, lWidth, lHeight) -> Long

        Method 14 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like)
            lLeft: Long
            lTop: Long
            lWidth: Long
            lHeight: Long

        Returns: Long.
        """
        ...
    def AddTxtMark(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], strText: str, TextColor: int, lTop: int, lLeft: int, nTxtOpacity: int = ..., nShadeColor: int = ..., nShadeOpacity: int = ..., nShadeAngle: int = ..., nShadeDistance: int = ..., nShadeBlur: int = ...) -> int:
        """AddTxtMark(TargetFile, strText, TextColor, lTop, lLeft, nTxtOpacity, nShadeColor, nShadeOpacity, nShadeAngle, nShadeDistance, nShadeBlur) -> Long

        Method 15 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like)
            strText: String
            TextColor: Long
            lTop: Long
            lLeft: Long
            nTxtOpacity: Long (optional, default 100)
            nShadeColor: Long (optional, default 0)
            nShadeOpacity: Long (optional, default 100)
            nShadeAngle: Long (optional, default 45)
            nShadeDistance: Long (optional, default 0)
            nShadeBlur: Long (optional, default 0)

        Returns: Long.
        """
        ...
    def AddImgMark(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], lTop: int, lLeft: int, TransColor: int, nOpacity: int, MaskFile: str | bytes | os.PathLike[str] | os.PathLike[bytes] = ...) -> int:
        """AddImgMark(TargetFile, lTop, lLeft, TransColor, nOpacity, MaskFile) -> Long

        Method 16 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like)
            lTop: Long
            lLeft: Long
            TransColor: Long
            nOpacity: Long
            MaskFile: String (optional, default ''; a file name: str, bytes or a path-like)

        Returns: Long.
        """
        ...
    def AddImgMarkByPng(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], pngFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], lTop: int, lLeft: int, nOpacity: int) -> int:
        """AddImgMarkByPng(TargetFile, pngFile, lTop, lLeft, nOpacity) -> Long

        Method 17 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like)
            pngFile: String (a file name: str, bytes or a path-like)
            lTop: Long
            lLeft: Long
            nOpacity: Long

        Returns: Long.
        """
        ...
    def RotateImg(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], nAngle: int, bgColor: int, autoSize: bool = ...) -> int:
        """RotateImg(TargetFile, nAngle, bgColor, autoSize) -> Long

        Method 18 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like)
            nAngle: Long
            bgColor: Long
            autoSize: Boolean (optional, default True)

        Returns: Long.
        """
        ...
    def DebugInfo(self, srcFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], SaveFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], crMask: int, desDC: int, BlurValue: int) -> int:
        """DebugInfo(srcFile, SaveFile, crMask, desDC, BlurValue) -> Long

        Method 19 of Pictora.Resize.

        Parameters:
            srcFile: String (a file name: str, bytes or a path-like)
            SaveFile: String (a file name: str, bytes or a path-like)
            crMask: Long
            desDC: Long
            BlurValue: Long

        Returns: Long.
        """
        ...
    def Test2(self, srcFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], SaveFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], crMask: int, desDC: int, BlurValue: int) -> int:
        """Test2(srcFile, SaveFile, crMask, desDC, BlurValue) -> Long

        Method 20 of Pictora.Resize.

        Parameters:
            srcFile: String (a file name: str, bytes or a path-like)
            SaveFile: String (a file name: str, bytes or a path-like)
            crMask: Long
            desDC: Long
            BlurValue: Long

        Returns: Long.
        """
        ...
    def GetSourceInfo(self, Width: ByRef | Any, Height: ByRef | Any) -> int:
        """GetSourceInfo(Width, Height) -> Long

        Method 21 of Pictora.Resize.

        Parameters:
            Width: Variant (by reference: pass a pictora.ByRef to get the value written back)
            Height: Variant (by reference: pass a pictora.ByRef to get the value written back)

        Returns: Long.
        """
        ...
    def ErrorInfo(self) -> str:
        """ErrorInfo() -> String

        Method 22 of Pictora.Resize.

        Returns: String.
        """
        ...
    def CopyRight(self) -> str:
        """CopyRight() -> String

        Method 23 of Pictora.Resize.

        Returns: String.
        """
        ...
    def Free(self) -> int:
        """Free() -> Long

        Method 24 of Pictora.Resize.

        Returns: Long.
        """
        ...
    def OnStartPage(self, PassedScriptingContext: ByRef | Object | None) -> None:
        """OnStartPage(PassedScriptingContext)

        Method 25 of Pictora.Resize.

        Parameters:
            PassedScriptingContext: Object (by reference: pass a pictora.ByRef to get the value written back)

        Returns: nothing.
        """
        ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class _cJpeg:
    """The members of Pictora.cJpeg."""
    Quality: int
    def SetSamplingFrequencies(self, H1: int, V1: int, H2: int, V2: int, H3: int, V3: int) -> None:
        """SetSamplingFrequencies(H1, V1, H2, V2, H3, V3)

        Method 2 of Pictora.cJpeg.

        Parameters:
            H1: Long
            V1: Long
            H2: Long
            V2: Long
            H3: Long
            V3: Long

        Returns: nothing.
        """
        ...
    def SampleHDC(self, lHDC: int, lWidth: int, lHeight: int, lSrcLeft: int = ..., lSrcTop: int = ...) -> int:
        """SampleHDC(lHDC, lWidth, lHeight, lSrcLeft, lSrcTop) -> Long

        Method 3 of Pictora.cJpeg.

        Parameters:
            lHDC: Long
            lWidth: Long
            lHeight: Long
            lSrcLeft: Long (optional, default 0)
            lSrcTop: Long (optional, default 0)

        Returns: Long.
        """
        ...
    Comment: str
    def SaveFile(self, Filename: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> int:
        """SaveFile(Filename) -> Long

        Method 5 of Pictora.cJpeg.

        Parameters:
            Filename: String (a file name: str, bytes or a path-like)

        Returns: Long.
        """
        ...
    def SaveBinary(self) -> Any:
        """SaveBinary() -> Variant

        Method 6 of Pictora.cJpeg.

        Returns: Variant.
        """
        ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class _cImage:
    """The members of Pictora.cImage."""
    Width: int  # read-only
    Height: int  # read-only
    BitCount: int  # read-only
    hdc: int  # read-only
    DIBitsPtr: int  # read-only
    BytesPerScanLine: int  # read-only
    def Create(self, lWidth: ByRef | int, lHeight: ByRef | int, iBitCount: ByRef | int) -> bool:
        """Create(lWidth, lHeight, iBitCount) -> Boolean

        Method 7 of Pictora.cImage.

        Parameters:
            lWidth: Long (by reference: pass a pictora.ByRef to get the value written back)
            lHeight: Long (by reference: pass a pictora.ByRef to get the value written back)
            iBitCount: Integer (by reference: pass a pictora.ByRef to get the value written back)

        Returns: Boolean.
        """
        ...
    def CopyStdPicture(self, TheStdPicture: ByRef | Object | None, iBitCount: ByRef | int = ...) -> bool:
        """CopyStdPicture(TheStdPicture, iBitCount) -> Boolean

        Method 8 of Pictora.cImage.

        Parameters:
            TheStdPicture: Object (by reference: pass a pictora.ByRef to get the value written back)
            iBitCount: Integer (optional, default 0; by reference: pass a pictora.ByRef to get the value written back)

        Returns: Boolean.
        """
        ...
    def CopyHDC(self, lHDC: int, lWidth: ByRef | int, lHeight: ByRef | int, iBitCount: int = ..., lSrcLeft: ByRef | int = ..., lSrcTop: ByRef | int = ...) -> bool:
        """CopyHDC(lHDC, lWidth, lHeight, iBitCount, lSrcLeft, lSrcTop) -> Boolean

        Method 9 of Pictora.cImage.

        Parameters:
            lHDC: Long
            lWidth: Long (by reference: pass a pictora.ByRef to get the value written back)
            lHeight: Long (by reference: pass a pictora.ByRef to get the value written back)
            iBitCount: Integer (optional, default 0)
            lSrcLeft: Long (optional, default 0; by reference: pass a pictora.ByRef to get the value written back)
            lSrcTop: Long (optional, default 0; by reference: pass a pictora.ByRef to get the value written back)

        Returns: Boolean.
        """
        ...
    def CopyPalletHDC(self, lHDC: int) -> bool:
        """CopyPalletHDC(lHDC) -> Boolean

        Method 10 of Pictora.cImage.

        Parameters:
            lHDC: Long

        Returns: Boolean.
        """
        ...
    def PaintHDC(self, lHDC: ByRef | int, lDestLeft: ByRef | int = ..., lDestTop: ByRef | int = ..., eRop: ByRef | int = ...) -> None:
        """PaintHDC(lHDC, lDestLeft, lDestTop, eRop)

        Method 11 of Pictora.cImage.

        Parameters:
            lHDC: Long (by reference: pass a pictora.ByRef to get the value written back)
            lDestLeft: Long (optional, default 0; by reference: pass a pictora.ByRef to get the value written back)
            lDestTop: Long (optional, default 0; by reference: pass a pictora.ByRef to get the value written back)
            eRop: Long (optional, default 13369376; by reference: pass a pictora.ByRef to get the value written back)

        Returns: nothing.
        """
        ...
    def Greyscale(self) -> Object | None:
        """Greyscale() -> Object

        Method 12 of Pictora.cImage.

        Returns: Object.
        """
        ...
    def Resample(self, lWidth: ByRef | int, lHeight: ByRef | int) -> Object | None:
        """Resample(lWidth, lHeight) -> Object

        Method 13 of Pictora.cImage.

        Parameters:
            lWidth: Long (by reference: pass a pictora.ByRef to get the value written back)
            lHeight: Long (by reference: pass a pictora.ByRef to get the value written back)

        Returns: Object.
        """
        ...
    def Mirror(self, Vertical: ByRef | bool) -> Object | None:
        """Mirror(Vertical) -> Object

        Method 14 of Pictora.cImage.

        Parameters:
            Vertical: Boolean (by reference: pass a pictora.ByRef to get the value written back)

        Returns: Object.
        """
        ...
    def Rotate(self, Degrees: int) -> Object | None:
        """Rotate(Degrees) -> Object

        Method 15 of Pictora.cImage.

        Parameters:
            Degrees: Long

        Returns: Object.
        """
        ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class Picture:
    """The members of Picture objects."""
    Handle: int  # read-only
    Type: int  # read-only
    Width: int  # read-only
    Height: int  # read-only
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

@overload
def CreateObject(progid: Literal["Pictora.Resize"]) -> _Resize: ...
@overload
def CreateObject(progid: Literal["Pictora.cJpeg"]) -> _cJpeg: ...
@overload
def CreateObject(progid: Literal["Pictora.cImage"]) -> _cImage: ...
@overload
def CreateObject(progid: str) -> Object: ...
def LoadPicture(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> Picture: ...
def type_library() -> dict[str, Any]: ...
def get_limits() -> dict[str, int]: ...
def set_limits(*, max_pixels: int | None = None, max_bitmap_bytes: int | None = None, max_scans: int | None = None) -> None: ...

class DecodeError(Exception): ...

class LimitError(Exception): ...

class Shadow:
    dx: int
    dy: int
    blur: float | int
    colour: tuple[int, int, int] | tuple[int, int, int, int]
    opacity: int
    def __init__(self, dx: int = 2, dy: int = 2, blur: float | int = 3.0, colour: tuple[int, int, int] | tuple[int, int, int, int] = (0, 0, 0), opacity: int = 60) -> None:
        """Shadow(dx=2, dy=2, blur=3.0, colour=(0, 0, 0), opacity=60)

        A soft shadow for text(): the text's grey levels blurred and offset beneath it.

        Parameters:
          dx=2: offset to the right in pixels
          dy=2: offset downwards in pixels
          blur=3.0: the Gaussian's standard deviation in pixels, 0 (hard) to 1000
          colour=(0, 0, 0): (r, g, b), each 0 to 255
          opacity=60: percent, 0 to 100

        Returns: Shadow
        """

class Image:
    """An immutable picture of 8-bit sRGB samples, R,G,B or R,G,B,A (numpy.asarray(img)
    is height x width x 3 or 4, uint8, no copy). Every operation gives a new Image."""
    width: int
    height: int
    size: tuple[int, int]
    format: str
    has_alpha: bool
    mode: Literal["RGB", "RGBA"]
    @staticmethod
    def from_array(array: Any) -> Image: ...
    def __buffer__(self, flags: int) -> memoryview: ...
    def thumbnail(self, width: int, height: int | None = None, *, fit: Literal["inside", "cover", "fill"] = "inside", crop: Literal["centre", "attention"] = "centre") -> Image:
        """thumbnail(self, width, height=None, *, fit="inside", crop="centre")

        A thumbnail resampled with Lanczos3 (after shrink-on-load for JPEG sources).

        Parameters:
          width: the box's width in pixels
          height=None: the box's height in pixels; None: as the proportions give
          fit="inside": "inside": within the box, proportions kept; "cover": fills the box, then cropped to it; "fill": stretched to the box
          crop="centre": for "cover": "centre" keeps the middle, "attention" the region of most detail, saturated colour and skin tones

        Returns: Image
        """
    def resize(self, width: int, height: int, *, filter: Literal["nearest", "box", "bilinear", "bicubic", "lanczos3"] = "lanczos3") -> Image:
        """resize(self, width, height, *, filter="lanczos3")

        Resampled to width x height. The filter's support widens with the reduction, edge pixels are clamped and weights normalised per output pixel (as Pillow's resize); sRGB values are filtered directly, RGBA with premultiplied alpha.

        Parameters:
          width: pixels
          height: pixels
          filter="lanczos3": "nearest", "box", "bilinear", "bicubic" or "lanczos3"

        Returns: Image
        """
    def crop(self, x: int, y: int, width: int, height: int) -> Image:
        """crop(self, x, y, width, height)

        The rectangle's part inside the picture (clipped); one wholly outside is a ValueError.

        Parameters:
          x: left, pixels from the left edge
          y: top, pixels from the top edge
          width: pixels
          height: pixels

        Returns: Image
        """
    def rotate(self, angle: float | int, *, background: tuple[int, int, int] | tuple[int, int, int, int] = (255, 255, 255), antialias: bool = True, expand: bool = True) -> Image:
        """rotate(self, angle, *, background=(255, 255, 255), antialias=True, expand=True)

        Turned counter-clockwise by `angle` degrees (multiples of 90 move pixels exactly).

        Parameters:
          angle: degrees, counter-clockwise
          background=(255, 255, 255): (r, g, b) or (r, g, b, a) for the corners the turn uncovers
          antialias=True: bilinear sampling; False: nearest pixel
          expand=True: grow the canvas to hold the whole turned picture; False keeps the size

        Returns: Image
        """
    def flip(self) -> Image:
        """flip(self)

        Turned over top to bottom.

        Returns: Image
        """
    def mirror(self) -> Image:
        """mirror(self)

        Mirrored left to right.

        Returns: Image
        """
    def grey(self) -> Image:
        """grey(self)

        In grey: (299 R + 587 G + 114 B) / 1000, rounded; alpha kept, mode unchanged.

        Returns: Image
        """
    def text(self, text: str, *, font: str = "DejaVu Sans", size: int = 24, colour: tuple[int, int, int] | tuple[int, int, int, int] = (255, 255, 255), opacity: int = 100, x: int | None = None, y: int | None = None, anchor: Literal["top-left", "top", "top-right", "left", "centre", "right", "bottom-left", "bottom", "bottom-right"] = "bottom-right", margin: int = 16, angle: float | int = 0.0, shadow: Shadow | None = None) -> Image:
        """text(self, text, *, font="DejaVu Sans", size=24, colour=(255, 255, 255), opacity=100, x=None, y=None, anchor="bottom-right", margin=16, angle=0.0, shadow=None)

        A line of text drawn over the picture, placed by its inked box (measure_text).

        Parameters:
          text: the line (UTF-8); characters the font lacks come from fallback faces
          font="DejaVu Sans": the face name, looked up with fontconfig
          size=24: the em height in pixels, 1 to 16383
          colour=(255, 255, 255): (r, g, b), each 0 to 255
          opacity=100: percent, 0 to 100
          x=None: with y: the inked box's left in pixels, in place of the anchor
          y=None: with x: the inked box's top in pixels
          anchor="bottom-right": "top-left", "top", "top-right", "left", "centre", "right", "bottom-left", "bottom" or "bottom-right": the corner, edge middle or centre of the picture where the box sits, `margin` pixels in from the edges it touches
          margin=16: pixels between the box and the edges it is anchored to
          angle=0.0: degrees, counter-clockwise
          shadow=None: a Shadow drawn beneath the text, or None

        Returns: Image
        """
    def overlay(self, mark: Image, *, x: int | None = None, y: int | None = None, anchor: Literal["top-left", "top", "top-right", "left", "centre", "right", "bottom-left", "bottom", "bottom-right"] = "top-left", margin: int = 0, opacity: int = 100, width: int | float | None = None, key_colour: tuple[int, int, int] | tuple[int, int, int, int] | None = None, mask: Image | None = None) -> Image:
        """overlay(self, mark, *, x=None, y=None, anchor="top-left", margin=0, opacity=100, width=None, key_colour=None, mask=None)

        Another image (a logo, a badge) drawn over this one, its alpha honoured.

        Parameters:
          mark: the Image drawn
          x=None: with y: the mark's left in pixels, in place of the anchor
          y=None: with x: the mark's top in pixels
          anchor="top-left": "top-left", "top", "top-right", "left", "centre", "right", "bottom-left", "bottom" or "bottom-right": the corner, edge middle or centre of the picture where the box sits, `margin` pixels in from the edges it touches
          margin=0: pixels between the mark and the edges it is anchored to
          opacity=100: percent, 0 to 100
          width=None: the mark's width: pixels (int) or a fraction in (0, 1] of this image's width (float); proportions kept, Lanczos3; None: its own size
          key_colour=None: (r, g, b) made transparent in the mark
          mask=None: an Image whose grey level (0 to 255) weights the mark, scaled to it

        Returns: Image
        """
    def blur(self, radius: int) -> Image:
        """blur(self, radius)

        The box blur: each pixel the mean of the square of side 2 * radius + 1 around it (clipped at the edges); the time does not grow with the radius.

        Parameters:
          radius: pixels, 0 or more

        Returns: Image
        """
    def gaussian_blur(self, sigma: float | int) -> Image:
        """gaussian_blur(self, sigma)

        A Gaussian blur (kernel to 3 sigma, edges clamped).

        Parameters:
          sigma: the standard deviation in pixels, 0 or more

        Returns: Image
        """
    def save(self, destination: str | os.PathLike[str] | BinaryIO, *, format: Literal["jpeg", "jpg", "webp", "avif", "png"] | None = None, quality: int | None = None, lossless: bool = False, strip: bool = True) -> None:
        """save(self, destination, *, format=None, quality=None, lossless=False, strip=True)

        Writes the picture to a file (whole, through an atomic rename) or a binary file object. JPEG is baseline with optimal Huffman tables, 4:2:0; an image with alpha saved as JPEG is flattened on white.

        Parameters:
          destination: a path or a binary file object
          format=None: "jpeg", "webp", "avif" or "png"; None: from the path's suffix
          quality=None: JPEG 1-100 (default 75), WebP 0-100 (default 80), AVIF 0-100 (default 50; the quantizer is round(63 * (100 - quality) / 100)); PNG takes none
          lossless=False: WebP only: lossless coding
          strip=True: True drops EXIF and XMP; False keeps the source's EXIF with its orientation set to 1. No colour profile is written: the pixels are sRGB

        Returns: None
        """
    def tobytes(self, format: Literal["jpeg", "jpg", "webp", "avif", "png"], *, quality: int | None = None, lossless: bool = False) -> bytes:
        """tobytes(self, format, *, quality=None, lossless=False)

        The picture encoded, as bytes.

        Parameters:
          format: "jpeg", "webp", "avif" or "png"
          quality=None: JPEG 1-100 (default 75), WebP 0-100 (default 80), AVIF 0-100 (default 50; the quantizer is round(63 * (100 - quality) / 100)); PNG takes none
          lossless=False: WebP only: lossless coding

        Returns: bytes
        """

def open(source: str | os.PathLike[str] | bytes | bytearray | memoryview | BinaryIO, *, page: int = 0) -> Image:
    """open(source, *, page=0)

    Opens a picture (JPEG, PNG, GIF, BMP, ICO/CUR, WebP, HEIC, AVIF), reading its header only: width, height, format and has_alpha come from it, the pixels are decoded by the first operation (a JPEG at 1/2, 1/4 or 1/8 when that operation reduces it). EXIF orientation and colour profiles are applied as the component applies them; the pixels are 8-bit sRGB.

    Parameters:
      source: a path (str, bytes or path-like), the file's bytes (bytes, bytearray, memoryview) or a binary file object
      page=0: the page or frame; only 0 (the first frame, the primary image) is read

    Returns: Image
    """
def measure_text(text: str, font: str = "DejaVu Sans", size: int = 24) -> tuple[int, int, int]:
    """measure_text(text, font="DejaVu Sans", size=24)

    Measures the inked box of a line of text as text() draws it.

    Parameters:
      text: the line (UTF-8); characters the font lacks come from fallback faces
      font="DejaVu Sans": the face name, looked up with fontconfig
      size=24: the em height in pixels, 1 to 16383

    Returns: (width, height, baseline): the inked box in pixels and how far the baseline lies below its top
    """
def pipeline_table() -> list[dict[str, Any]]: ...
