# The type stub of the pictora package, made from the type library by
# `python3 -m pictora._typelib`; a test checks that it is current.
import os
from typing import Any, Literal, Self, overload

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
