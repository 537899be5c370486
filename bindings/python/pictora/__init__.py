"""Pictora: thumbnails, crops, rotations and watermarked pictures, driven as a page script
drives the component.

    import pictora
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic("photo.jpg")
    w, h = pictora.ByRef(), pictora.ByRef()
    if r.GetSourceInfo(w, h):
        print(w.value, h.value)

Attributes of an object are its members (names in any letter case); methods take
positional or keyword arguments by parameter name; help(obj) lists an object's members and
help(obj.Name) tells one in full. A failure raised by a member is a DispatchError with
.number and .description in the component's words and .explanation in English (its str()
shows both); an unknown member is a MemberNotFoundError, which is also an AttributeError.
pictora.explain(text_or_number, member=None) gives the English of any message of the
component, such as what ErrorInfo() returns. Notices go to the logging logger "pictora" at WARNING.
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
    explain,
    explanations,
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
    "explain",
    "explanations",
    "get_limits",
    "set_limits",
    "type_library",
]
