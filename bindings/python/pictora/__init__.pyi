# The type stub of the pictora package, made from the type library by
# `python3 -m pictora._typelib`; a test checks that it is current.
import os
from typing import Any, BinaryIO, Literal, Self, overload

class DispatchError(Exception):
    number: int
    description: str
    explanation: str | None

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
    """Write-only: the JPEG quality of every output, 1 (smallest file) to 100 (best). Any other
    value, and never setting it, gives 75."""
    TxtMarkFont: str  # write-only
    """Write-only: the font face of AddTxtMark's text, a face name such as "DejaVu Sans". Empty
    means 宋体 (the Song face AR PL UMing), which AddTxtMark then writes into the setting."""
    TxtMarkWidth: int  # write-only
    """Write-only: the average character width of AddTxtMark's text: a positive value v gives
    characters about 4 x v pixels wide; 0 or less keeps the face's own proportions."""
    TxtMarkHeight: int  # write-only
    """Write-only: the character height of AddTxtMark's text: a positive value v gives
    characters 4 x v pixels high (12 gives 48 pixels); 0 or less gives 16 pixels."""
    MarkRotate: int  # write-only
    """Write-only: the angle of AddTxtMark's text in degrees, turned counter-clockwise about
    its top-left point; 0 or less leaves it level."""
    TxtMarkItalic: bool  # write-only
    """Write-only, stored and never used: AddTxtMark always draws upright text."""
    TxtMarkUnderline: bool  # write-only
    """Write-only, stored and never used: AddTxtMark never underlines."""
    TxtMarkStrikethrough: bool  # write-only
    """Write-only, stored and never used: AddTxtMark never strikes text through."""
    TxtMarkBond: bool  # write-only
    """Write-only, stored and never used (it would be bold): AddTxtMark always draws text of
    normal weight."""
    def LoadSoucePic(self, FilePath: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> Any:
        """LoadSoucePic(FilePath) -> Variant

        Reads the source picture file whole; every output method decodes it afresh. A missing,
        empty or unreadable file leaves no source: a notice names the file and the reason, and
        the next method reports that it found no picture.

        Method 10 of Pictora.Resize.

        Parameters:
            FilePath: String (a file name: str, bytes or a path-like): path of the picture file
                (BMP, JPEG, GIF, PNG, WebP, HEIC, AVIF, ICO/CUR, WMF, EMF).

        Returns: Variant. Returns nothing (empty), always. ErrorInfo() is left as it was, unless
        the bytes cannot be kept (then 装载文件失败,请检查路径是否正确!).
        """
        ...
    def LoadImgMarkPic(self, FilePath: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> Any:
        """LoadImgMarkPic(FilePath) -> Variant

        Reads the watermark picture file whole, for AddImgMark. A missing, empty or unreadable
        file leaves no watermark: a notice names the file and the reason.

        Method 11 of Pictora.Resize.

        Parameters:
            FilePath: String (a file name: str, bytes or a path-like): path of the watermark
                picture file.

        Returns: Variant. Returns nothing (empty), always; a failure to keep the bytes goes to
        ErrorInfo().
        """
        ...
    def OutputSpic(self, strOutputPic: str | bytes | os.PathLike[str] | os.PathLike[bytes], w: float | int, h: float | int, lngType: int) -> int:
        """OutputSpic(strOutputPic, w, h, lngType) -> Long

        Writes a thumbnail of the source picture as a JPEG file, sized by lngType's rule.

        Method 12 of Pictora.Resize.

        Parameters:
            strOutputPic: String (a file name: str, bytes or a path-like): path of the JPEG file
                to write; an existing file is replaced.
            w: Single: rules 0 and 1: the width in pixels; rule 3: the horizontal scale factor
                (0.5 halves); rule 2: not used.
            h: Single: rules 0 and 2: the height in pixels; rule 3: the vertical scale factor;
                rule 1: not used.
            lngType: Long: the sizing rule: 0 exactly w x h (proportions not kept); 1 width w,
                the height follows the picture's proportions; 2 height h, the width follows; 3 w
                and h are scale factors; any other value makes no picture (failure 9).

        Returns: Long. 1 when written; 0 on failure with the reason in ErrorInfo(). Without a
        source picture it appends 装载文件失败,请检查原文件的合法性---! to ErrorInfo().
        """
        ...
    def OutputBinary(self, w: int, h: int, lngType: int) -> Any:
        """OutputBinary(w, h, lngType) -> Variant

        Makes the thumbnail as OutputSpic does and returns the JPEG as bytes instead of writing
        a file (all three colour planes at full resolution; two zero bytes follow the stream).

        Method 13 of Pictora.Resize.

        Parameters:
            w: Long: rules 0 and 1: the width in pixels; rule 3: a whole horizontal scale
                factor.
            h: Long: rules 0 and 2: the height in pixels; rule 3: a whole vertical scale factor.
            lngType: Long: the sizing rule, as for OutputSpic: 0 exact, 1 width given, 2 height
                given, 3 scale factors.

        Returns: Variant. The JPEG bytes; empty (None) without a source picture; the integer 0
        after a failure, with the reason in ErrorInfo().
        """
        ...
    def CropImage(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], lLeft: int, lTop: int, lWidth: int, lHeight: int) -> int:
        """CropImage(TargetFile, lLeft, lTop, lWidth, lHeight) -> Long

        Writes a rectangle of the source picture as a JPEG, pixel for pixel. Where the rectangle
        reaches past the picture, the output shows the component's own colour-spectrum picture
        stretched to the rectangle's size (every output starts from it), not a plain colour.

        Method 14 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like): path of the JPEG file
                to write; an existing file is replaced.
            lLeft: Long: x of the rectangle's left edge, in pixels from the picture's left (may
                be negative).
            lTop: Long: y of its top edge, in pixels from the picture's top, downwards.
            lWidth: Long: its width in pixels.
            lHeight: Long: its height in pixels.

        Returns: Long. 1 when the JPEG was written; 0 on failure, with the reason in ErrorInfo()
        (never raised).
        """
        ...
    def AddTxtMark(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], strText: str, TextColor: int, lTop: int, lLeft: int, nTxtOpacity: int = ..., nShadeColor: int = ..., nShadeOpacity: int = ..., nShadeAngle: int = ..., nShadeDistance: int = ..., nShadeBlur: int = ...) -> int:
        """AddTxtMark(TargetFile, strText, TextColor, lTop, lLeft, nTxtOpacity, nShadeColor, nShadeOpacity, nShadeAngle, nShadeDistance, nShadeBlur) -> Long

        Writes the source picture with a line of text on it as a JPEG of its own size. Under the
        text a shadow of nShadeBlur + 1 smeared copies, offset by nShadeDistance towards
        nShadeAngle; text and shadow are blended by nTxtOpacity. Pure white (0xFFFFFF) is the
        key colour: solid white text or shadow does not show, only its soft edges. Font from
        TxtMarkFont, TxtMarkHeight, TxtMarkWidth, MarkRotate.

        Method 15 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like): path of the JPEG file
                to write; an existing file is replaced.
            strText: String: the text, drawn as one line (line breaks are not interpreted).
            TextColor: Long: text colour 0x00BBGGRR, red in the low byte (0x0000FF is red).
            lTop: Long: y of the text's top-left corner, in pixels from the picture's top.
            lLeft: Long: x of the text's top-left corner, in pixels from the picture's left.
            nTxtOpacity: Long (optional, default 100): opacity of text and shadow, percent 0 to
                100.
            nShadeColor: Long (optional, default 0): shadow colour 0x00BBGGRR.
            nShadeOpacity: Long (optional, default 100): shadow opacity, percent; with several
                passes the highest that works can be a little below or above 100 (the
                explanation of 6:溢出 for AddTxtMark lists it).
            nShadeAngle: Long (optional, default 45): direction of the shadow's offset in
                degrees: 0 right, 90 down.
            nShadeDistance: Long (optional, default 0): length of the shadow's offset in pixels
                (0: right under the text).
            nShadeBlur: Long (optional, default 0): extra smeared shadow copies, each one pixel
                further right and down.

        Returns: Long. 1 when the JPEG was written; 0 on failure, with the reason in ErrorInfo()
        (never raised).
        """
        ...
    def AddImgMark(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], lTop: int, lLeft: int, TransColor: int, nOpacity: int, MaskFile: str | bytes | os.PathLike[str] | os.PathLike[bytes] = ...) -> int:
        """AddImgMark(TargetFile, lTop, lLeft, TransColor, nOpacity, MaskFile) -> Long

        Writes the source picture with the watermark picture (LoadImgMarkPic) laid over it, as a
        JPEG of the source's size. Mind the order: lTop is the x position and lLeft the y.

        Method 16 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like): path of the JPEG file
                to write; an existing file is replaced.
            lTop: Long: x of the watermark's left edge, in pixels from the picture's left.
            lLeft: Long: y of the watermark's top edge, in pixels from the picture's top.
            TransColor: Long: key colour in pixel order 0x00RRGGBB (red in bits 16 to 23, the
                reverse of TextColor): watermark pixels of exactly this colour are not drawn.
            nOpacity: Long: opacity of the watermark, percent 0 to 100.
            MaskFile: String (optional, default ''; a file name: str, bytes or a path-like):
                path of a mask picture, empty for none: its blue channel weighs each watermark
                pixel (white shows it, black hides it).

        Returns: Long. 1 when the JPEG was written; 0 on failure, with the reason in ErrorInfo()
        (never raised).
        """
        ...
    def AddImgMarkByPng(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], pngFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], lTop: int, lLeft: int, nOpacity: int) -> int:
        """AddImgMarkByPng(TargetFile, pngFile, lTop, lLeft, nOpacity) -> Long

        Writes the source picture with a PNG file drawn over it, with the PNG's own
        transparency, as a JPEG of the source's size. As in AddImgMark, lTop is x and lLeft y.

        Method 17 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like): path of the JPEG file
                to write; an existing file is replaced.
            pngFile: String (a file name: str, bytes or a path-like): path of the PNG file to
                draw.
            lTop: Long: x of the PNG's left edge, in pixels.
            lLeft: Long: y of the PNG's top edge, in pixels.
            nOpacity: Long: opacity, percent 0 to 100.

        Returns: Long. 1 when the JPEG was written; 0 on failure, with the reason in ErrorInfo()
        (never raised).
        """
        ...
    def RotateImg(self, TargetFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], nAngle: int, bgColor: int, autoSize: bool = ...) -> int:
        """RotateImg(TargetFile, nAngle, bgColor, autoSize) -> Long

        Writes the source picture turned clockwise about its centre, on a canvas painted bgColor
        with a one-pixel black border, as a JPEG.

        Method 18 of Pictora.Resize.

        Parameters:
            TargetFile: String (a file name: str, bytes or a path-like): path of the JPEG file
                to write; an existing file is replaced.
            nAngle: Long: the angle in whole degrees, clockwise.
            bgColor: Long: background colour 0x00BBGGRR.
            autoSize: Boolean (optional, default True): True: the canvas is the turned picture's
                bounding box; False: the picture's own size, corners cut off.

        Returns: Long. 1 when the JPEG was written; 0 on failure, with the reason in ErrorInfo()
        (never raised).
        """
        ...
    def DebugInfo(self, srcFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], SaveFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], crMask: int, desDC: int, BlurValue: int) -> int:
        """DebugInfo(srcFile, SaveFile, crMask, desDC, BlurValue) -> Long

        Diagnostic: writes srcFile as a black-and-white mask of the colour crMask (black where a
        pixel has exactly that colour) to the BMP file SaveFile, and draws srcFile blurred onto
        desDC. Uses no state of the object.

        Method 19 of Pictora.Resize.

        Parameters:
            srcFile: String (a file name: str, bytes or a path-like): path of the picture file.
            SaveFile: String (a file name: str, bytes or a path-like): path of the BMP file to
                write.
            crMask: Long: the colour to mask, in pixel order 0x00RRGGBB.
            desDC: Long: a drawing context to draw the blurred picture on; 0 for none.
            BlurValue: Long: the box blur's radius in pixels (0: no blur).

        Returns: Long. 0 always; a failure is raised (for example 91 for a file that is no
        picture, 11 for a negative BlurValue).
        """
        ...
    def Test2(self, srcFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], SaveFile: str | bytes | os.PathLike[str] | os.PathLike[bytes], crMask: int, desDC: int, BlurValue: int) -> int:
        """Test2(srcFile, SaveFile, crMask, desDC, BlurValue) -> Long

        Diagnostic: writes srcFile box-blurred to the BMP file SaveFile, and draws it onto
        desDC. Uses no state of the object.

        Method 20 of Pictora.Resize.

        Parameters:
            srcFile: String (a file name: str, bytes or a path-like): path of the picture file.
            SaveFile: String (a file name: str, bytes or a path-like): path of the BMP file to
                write.
            crMask: Long: not used.
            desDC: Long: a drawing context to draw the blurred picture on; 0 for none.
            BlurValue: Long: the box blur's radius in pixels (0: no blur).

        Returns: Long. 0 always; a failure is raised (for example 91 for a file that is no
        picture, 11 for a negative BlurValue).
        """
        ...
    def GetSourceInfo(self, Width: ByRef | Any, Height: ByRef | Any) -> int:
        """GetSourceInfo(Width, Height) -> Long

        Reads the source picture's size in pixels into Width and Height.

        Method 21 of Pictora.Resize.

        Parameters:
            Width: Variant (by reference: pass a pictora.ByRef to get the value written back):
                receives the width in pixels (by reference).
            Height: Variant (by reference: pass a pictora.ByRef to get the value written back):
                receives the height in pixels (by reference).

        Returns: Long. 1; 0 without a source picture (ErrorInfo() then says so), nothing written
        back.
        """
        ...
    def ErrorInfo(self) -> str:
        """ErrorInfo() -> String

        The text of the last failure, in the component's own words: number:description, or one
        of the fixed messages. A success never clears it.

        Method 22 of Pictora.Resize.

        Returns: String. Never fails.
        """
        ...
    def CopyRight(self) -> str:
        """CopyRight() -> String

        The component's name, version and edition, in three lines.

        Method 23 of Pictora.Resize.

        Returns: String. Never fails.
        """
        ...
    def Free(self) -> int:
        """Free() -> Long

        Releases the drawing contexts and canvases of the last output (the loaded pictures and
        settings stay).

        Method 24 of Pictora.Resize.

        Returns: Long. 1, always.
        """
        ...
    def OnStartPage(self, PassedScriptingContext: ByRef | Object | None) -> None:
        """OnStartPage(PassedScriptingContext)

        Called by a web server's script host when a page starts; does nothing.

        Method 25 of Pictora.Resize.

        Parameters:
            PassedScriptingContext: Object (by reference: pass a pictora.ByRef to get the value
                written back): the host's scripting context (not kept).

        Returns: nothing. Never fails.
        """
        ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class _cJpeg:
    """The members of Pictora.cJpeg."""
    Quality: int
    """The JPEG quality 1 (smallest) to 100 (best), 75 at first; setting a value outside 1 to
    100 is ignored."""
    def SetSamplingFrequencies(self, H1: int, V1: int, H2: int, V2: int, H3: int, V3: int) -> None:
        """SetSamplingFrequencies(H1, V1, H2, V2, H3, V3)

        Sets how finely each colour plane is sampled: H horizontally, V vertically, for Y
        (brightness), Cb and Cr (colour). (2, 2, 1, 1, 1, 1), the default, halves colour
        resolution both ways.

        Method 2 of Pictora.cJpeg.

        Parameters:
            H1: Long: Y's horizontal factor, 1 to 4.
            V1: Long: Y's vertical factor, 1 to 4.
            H2: Long: Cb's horizontal factor, 1 to 4.
            V2: Long: Cb's vertical factor, 1 to 4.
            H3: Long: Cr's horizontal factor, 1 to 4.
            V3: Long: Cr's vertical factor, 1 to 4.

        Returns: nothing. Raises failure 1 "Invalid Sampling Value" for a factor outside 1 to 4.
        """
        ...
    def SampleHDC(self, lHDC: int, lWidth: int, lHeight: int, lSrcLeft: int = ..., lSrcTop: int = ...) -> int:
        """SampleHDC(lHDC, lWidth, lHeight, lSrcLeft, lSrcTop) -> Long

        Samples an area of a drawing context (for example a cImage's hdc) into the encoder's
        planes, ready for SaveFile or SaveBinary.

        Method 3 of Pictora.cJpeg.

        Parameters:
            lHDC: Long: the drawing context (a cImage's hdc).
            lWidth: Long: width of the area in pixels.
            lHeight: Long: height of the area in pixels.
            lSrcLeft: Long (optional, default 0): x of the area's left edge in the context.
            lSrcTop: Long (optional, default 0): y of the area's top edge in the context.

        Returns: Long. 0 when sampled; 1 when no surface could be made (an area 0 pixels wide or
        high).
        """
        ...
    Comment: str
    """The text of the JPEG comment written with the picture, one byte per character; empty for
    none."""
    def SaveFile(self, Filename: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> int:
        """SaveFile(Filename) -> Long

        Writes the sampled picture as a new JPEG file; it never replaces an existing file.

        Method 5 of Pictora.cJpeg.

        Parameters:
            Filename: String (a file name: str, bytes or a path-like): path of the JPEG file to
                write.

        Returns: Long. 0 when written; 1 for an empty name; 2 when a file of that name exists.
        Other failures are raised (a missing folder: 76), and no partial file is left.
        """
        ...
    def SaveBinary(self) -> Any:
        """SaveBinary() -> Variant

        The sampled picture as JPEG bytes, followed by two zero bytes.

        Method 6 of Pictora.cJpeg.

        Returns: Variant. Raises its failures (9 when nothing was sampled).
        """
        ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class _cImage:
    """The members of Pictora.cImage."""
    Width: int  # read-only
    """Read-only: the bitmap's width in pixels."""
    Height: int  # read-only
    """Read-only: the bitmap's height in pixels."""
    BitCount: int  # read-only
    """Read-only: bits per pixel: 1, 4, 8 (grey colour table) or 24."""
    hdc: int  # read-only
    """Read-only: the drawing context holding the bitmap, for cJpeg.SampleHDC, CopyHDC and
    PaintHDC; 0 without a bitmap."""
    DIBitsPtr: int  # read-only
    """Read-only: a token standing for the pixel memory (never its address); 0 without a
    bitmap."""
    BytesPerScanLine: int  # read-only
    """Read-only: bytes per pixel row, rounded up to a multiple of 4."""
    def Create(self, lWidth: ByRef | int, lHeight: ByRef | int, iBitCount: ByRef | int) -> bool:
        """Create(lWidth, lHeight, iBitCount) -> Boolean

        Makes a new bitmap (the old one is released): 24 bits, or 1, 4 or 8 bits with a grey
        colour table.

        Method 7 of Pictora.cImage.

        Parameters:
            lWidth: Long (by reference: pass a pictora.ByRef to get the value written back):
                width in pixels.
            lHeight: Long (by reference: pass a pictora.ByRef to get the value written back):
                height in pixels.
            iBitCount: Integer (by reference: pass a pictora.ByRef to get the value written
                back): bits per pixel: 1, 4, 8 or 24.

        Returns: Boolean. True when made; False for another bit count or when the bitmap cannot
        be made.
        """
        ...
    def CopyStdPicture(self, TheStdPicture: ByRef | Object | None, iBitCount: ByRef | int = ...) -> bool:
        """CopyStdPicture(TheStdPicture, iBitCount) -> Boolean

        Makes the bitmap a copy of a picture object (from pictora.LoadPicture).

        Method 8 of Pictora.cImage.

        Parameters:
            TheStdPicture: Object (by reference: pass a pictora.ByRef to get the value written
                back): the picture object.
            iBitCount: Integer (optional, default 0; by reference: pass a pictora.ByRef to get
                the value written back): bits per pixel of the copy; 0 takes the picture's own
                (16 becomes 24) and writes it back.

        Returns: Boolean. True when copied; False when the bitmap cannot be made; failure 91
        without a picture.
        """
        ...
    def CopyHDC(self, lHDC: int, lWidth: ByRef | int, lHeight: ByRef | int, iBitCount: int = ..., lSrcLeft: ByRef | int = ..., lSrcTop: ByRef | int = ...) -> bool:
        """CopyHDC(lHDC, lWidth, lHeight, iBitCount, lSrcLeft, lSrcTop) -> Boolean

        Makes the bitmap a copy of an area of another drawing context.

        Method 9 of Pictora.cImage.

        Parameters:
            lHDC: Long: the drawing context to copy from (another cImage's hdc).
            lWidth: Long (by reference: pass a pictora.ByRef to get the value written back):
                width of the area in pixels.
            lHeight: Long (by reference: pass a pictora.ByRef to get the value written back):
                height of the area in pixels.
            iBitCount: Integer (optional, default 0): bits per pixel; 0 takes it from the other
                context's colour table.
            lSrcLeft: Long (optional, default 0; by reference: pass a pictora.ByRef to get the
                value written back): x of the area's left edge in the other context.
            lSrcTop: Long (optional, default 0; by reference: pass a pictora.ByRef to get the
                value written back): y of the area's top edge in the other context.

        Returns: Boolean. True when the bitmap was made (whatever the copy drew); False
        otherwise.
        """
        ...
    def CopyPalletHDC(self, lHDC: int) -> bool:
        """CopyPalletHDC(lHDC) -> Boolean

        Copies another drawing context's colour table into this bitmap's.

        Method 10 of Pictora.cImage.

        Parameters:
            lHDC: Long: the drawing context whose colour table is copied.

        Returns: Boolean. True when every entry read was written; False when it has no colour
        table.
        """
        ...
    def PaintHDC(self, lHDC: ByRef | int, lDestLeft: ByRef | int = ..., lDestTop: ByRef | int = ..., eRop: ByRef | int = ...) -> None:
        """PaintHDC(lHDC, lDestLeft, lDestTop, eRop)

        Draws the bitmap onto another drawing context.

        Method 11 of Pictora.cImage.

        Parameters:
            lHDC: Long (by reference: pass a pictora.ByRef to get the value written back): the
                drawing context to draw on.
            lDestLeft: Long (optional, default 0; by reference: pass a pictora.ByRef to get the
                value written back): x of the bitmap's left edge there.
            lDestTop: Long (optional, default 0; by reference: pass a pictora.ByRef to get the
                value written back): y of its top edge there.
            eRop: Long (optional, default 13369376; by reference: pass a pictora.ByRef to get
                the value written back): the raster operation; 13369376 (SRCCOPY) copies.

        Returns: nothing. Returns nothing.
        """
        ...
    def Greyscale(self) -> Object | None:
        """Greyscale() -> Object

        A new cImage: this bitmap in 256 grey levels (8 bits).

        Method 12 of Pictora.cImage.

        Returns: Object. An empty cImage when the copy cannot be made.
        """
        ...
    def Resample(self, lWidth: ByRef | int, lHeight: ByRef | int) -> Object | None:
        """Resample(lWidth, lHeight) -> Object

        A new cImage: this bitmap stretched to another size (halftone resampling).

        Method 13 of Pictora.cImage.

        Parameters:
            lWidth: Long (by reference: pass a pictora.ByRef to get the value written back): new
                width in pixels.
            lHeight: Long (by reference: pass a pictora.ByRef to get the value written back):
                new height in pixels.

        Returns: Object. An empty cImage when the copy cannot be made.
        """
        ...
    def Mirror(self, Vertical: ByRef | bool) -> Object | None:
        """Mirror(Vertical) -> Object

        A new cImage: this bitmap mirrored.

        Method 14 of Pictora.cImage.

        Parameters:
            Vertical: Boolean (by reference: pass a pictora.ByRef to get the value written
                back): True: top and bottom exchange; False: left and right.

        Returns: Object. An empty cImage when the copy cannot be made.
        """
        ...
    def Rotate(self, Degrees: int) -> Object | None:
        """Rotate(Degrees) -> Object

        A new cImage: this bitmap turned by a quarter, half or three quarters.

        Method 15 of Pictora.cImage.

        Parameters:
            Degrees: Long: 90 (a quarter turn counter-clockwise), 180 or 270, after reduction
                modulo 360 (-90 is 270).

        Returns: Object. No object (None) for any other angle; an empty cImage when the copy
        cannot be made.
        """
        ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *exc_info: object) -> Literal[False]: ...

class Picture:
    """The members of Picture objects."""
    Handle: int  # read-only
    """Read-only: the handle of the picture's bitmap."""
    Type: int  # read-only
    """Read-only: the kind of picture; 1 for a bitmap."""
    Width: int  # read-only
    """Read-only: the picture's width in HIMETRIC units (hundredths of a millimetre, 2540 an
    inch, at 96 pixels an inch)."""
    Height: int  # read-only
    """Read-only: the picture's height in HIMETRIC units."""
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
def explain(message: str | int, member: str | None = None) -> str | None: ...
def explanations() -> list[dict[str, Any]]: ...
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

    Opens a picture (JPEG, PNG, GIF, BMP, ICO/CUR, WebP, HEIC, AVIF, WMF/EMF), reading its header only: width, height, format and has_alpha come from it, the pixels are decoded by the first operation (a JPEG at 1/2, 1/4 or 1/8 when that operation reduces it). EXIF orientation and colour profiles are applied as the component applies them; the pixels are 8-bit sRGB.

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
