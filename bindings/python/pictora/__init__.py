"""Pictora: thumbnails, crops, rotations and watermarked pictures, driven as a page script
drives the component.

    import pictora
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic("photo.jpg")
    w, h = pictora.ByRef(), pictora.ByRef()
    if r.GetSourceInfo(w, h):
        print(w.value, h.value)

Attributes of an object are its members (names in any letter case); methods take
positional or keyword arguments by parameter name. A failure raised by a member is a
DispatchError with .number and .description; an unknown member is a MemberNotFoundError,
which is also an AttributeError. Notices go to the logging logger "pictora" at WARNING.
pictora.set_limits(max_pixels=..., max_bitmap_bytes=..., max_scans=...) lowers the
process-wide resource limits; pictora.get_limits() reads them.
"""

from ._pictora import (
    ByRef,
    CreateObject,
    DispatchError,
    LoadPicture,
    MemberNotFoundError,
    Method,
    Object,
    get_limits,
    set_limits,
    type_library,
)

__all__ = [
    "ByRef",
    "CreateObject",
    "DispatchError",
    "LoadPicture",
    "MemberNotFoundError",
    "Method",
    "Object",
    "get_limits",
    "set_limits",
    "type_library",
]
