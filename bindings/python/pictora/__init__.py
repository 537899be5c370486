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

Pipelines: pictora.open(source) reads a picture's header into an immutable pictora.Image
(decoded at its first operation); every operation gives a new Image, and tobytes/save
write JPEG, WebP, AVIF or PNG:

    img = pictora.open("photo.jpg").thumbnail(480)
    img = img.text("(c) Example", size=20, shadow=pictora.Shadow())
    img.save("thumb.webp", quality=80)

Errors of the pipeline are DecodeError, LimitError, ValueError, TypeError and OSError.
"""

__all__ = [
    "ByRef",
    "CreateObject",
    "DecodeError",
    "DispatchError",
    "Image",
    "LimitError",
    "LoadPicture",
    "MemberNotFoundError",
    "Method",
    "Object",
    "Shadow",
    "explain",
    "explanations",
    "get_limits",
    "measure_text",
    "open",
    "set_limits",
    "type_library",
]


# The native library (and the libraries it links) loads at the first use of one of its
# names, not at import: a script that only imports the package, or a worker that forks
# before using it, pays for no library load.
def __getattr__(name):
    if name not in __all__:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    from . import _pictora

    value = getattr(_pictora, name)
    globals()[name] = value  # later look-ups find it without coming here
    return value


def __dir__():
    return sorted(set(globals()) | set(__all__))
