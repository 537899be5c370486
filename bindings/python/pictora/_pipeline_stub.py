"""The pipeline's part of the type stub (pictora.Image, open, Shadow, measure_text),
made from the pipeline's table of operations, with each operation's docstring."""

from ._pictora import pipeline_table

# Parameter kinds, numbered as the table numbers them, as annotations.
_KINDS = [
    "int",
    "float | int",
    "bool",
    "str",
    None,  # a choice: Literal[...] of its choices
    "tuple[int, int, int] | tuple[int, int, int, int]",
    "Image",
    "Shadow",
    "int | float",
    None,  # a destination: by the operation
]
_SOURCE = "str | os.PathLike[str] | bytes | bytearray | memoryview | BinaryIO"
_DESTINATION = "str | os.PathLike[str] | BinaryIO"
_RETURNS = {"Image": "Image", "bytes": "bytes", "None": "None", "Shadow": "None"}


def _annotation(op, p):
    if p["kind"] == 4:
        text = "Literal[" + ", ".join(f'"{c}"' for c in p["choices"]) + "]"
    elif p["kind"] == 9:
        text = _SOURCE if op["name"] == "open" else _DESTINATION
    else:
        text = _KINDS[p["kind"]]
    return text + " | None" if p["nullable"] else text


def _signature(op, method):
    parts = ["self"] if method else []
    star = False
    for p in op["params"]:
        if p["keyword_only"] and not star:
            parts.append("*")
            star = True
        part = f'{p["name"]}: {_annotation(op, p)}'
        parts.append(part if p["required"] else f'{part} = {p["default"]}')
    return ", ".join(parts)


def _docstring(op, indent):
    lines = op["docstring"].split("\n")
    body = "\n".join((indent + line) if line else "" for line in lines)
    return f'{indent}"""{body.lstrip()}\n{indent}"""'


def _def(op, name, method, indent):
    returns = _RETURNS.get(op["returns"], "tuple[int, int, int]")
    return (f"{indent}def {name}({_signature(op, method)}) -> {returns}:\n"
            f"{_docstring(op, indent + '    ')}")


def render():
    """The stub text of the pipeline's classes and functions."""
    ops = {op["name"]: op for op in pipeline_table()}
    parts = ["class DecodeError(Exception): ...\n", "class LimitError(Exception): ...\n"]
    shadow = ops["Shadow"]
    fields = "\n".join(f'    {p["name"]}: {_annotation(shadow, p)}' for p in shadow["params"])
    parts.append(f"class Shadow:\n{fields}\n{_def(shadow, '__init__', True, '    ')}\n")
    methods = [_def(op, op["name"], True, "    ") for op in ops.values()
               if op["kind"] in ("image_op", "encode", "save")]
    parts.append(
        "class Image:\n"
        '    """An immutable picture of 8-bit sRGB samples, R,G,B or R,G,B,A (numpy.asarray(img)\n'
        '    is height x width x 3 or 4, uint8, no copy). Every operation gives a new Image."""\n'
        "    width: int\n    height: int\n    size: tuple[int, int]\n    format: str\n"
        '    has_alpha: bool\n    mode: Literal["RGB", "RGBA"]\n'
        "    @staticmethod\n    def from_array(array: Any) -> Image: ...\n"
        "    def __buffer__(self, flags: int) -> memoryview: ...\n"
        + "\n".join(methods) + "\n")
    parts.append(_def(ops["open"], "open", False, ""))
    parts.append(_def(ops["measure_text"], "measure_text", False, ""))
    parts.append("def pipeline_table() -> list[dict[str, Any]]: ...\n")
    return "\n".join(parts)
