"""Docstrings, signatures and the type stub of the package, all made from the type library,
so that help(), editors and type checkers see the members as the component declares them.

    PYTHONPATH=build/python /usr/bin/python3 -m pictora._typelib > bindings/python/pictora/__init__.pyi
"""

import functools
import inspect
import keyword
import textwrap

from . import _pipeline_stub
from ._pictora import type_library

# Python types of the type library's types, for annotations.
_PY_TYPES = {
    "Integer": "int",
    "Long": "int",
    "Single": "float",
    "Double": "float",
    "String": "str",
    "Boolean": "bool",
    "Object": "Object | None",
    "Byte()": "bytes",
    "Variant": "Any",
}
# What a parameter of the type accepts beyond its own type.
_ACCEPTS = {"Single": "float | int", "Double": "float | int"}
# File names may also be the name's bytes and path-likes.
_FILE_NAME = "str | bytes | os.PathLike[str] | os.PathLike[bytes]"


@functools.cache
def _interfaces():
    lib = type_library()
    return {i["name"]: i for i in lib["interfaces"] + lib["platform_interfaces"]}


def _members(interface_name, name):
    """The members called `name` (any letter case) of the interface, in library order."""
    return [m for m in _interfaces()[interface_name]["members"]
            if m["name"].lower() == name.lower()]


def _called(interface_name, name):
    """The member a call by name runs: the method, else the property get."""
    members = _members(interface_name, name)
    for kind in ("method", "property get"):
        for m in members:
            if m["kind"] == kind:
                return m
    return members[0] if members else None


def _owner(interface_name):
    i = _interfaces()[interface_name]
    return i["progid"] or f"{interface_name} objects"


def _wrapped(text, indent, width=88):
    """`text` filled to `width` columns, each line after the first indented by `indent`."""
    return textwrap.fill(text, width, initial_indent="", subsequent_indent=indent,
                         break_long_words=False, break_on_hyphens=False)


def member_doc(interface_name, name):
    """The docstring of a member: what it does, its call, each parameter's meaning (with its
    type, default and by-reference mark) and what it gives on failure, from the type
    library and its member descriptions."""
    m = _called(interface_name, name)
    if m is None:
        return None
    params = ", ".join(p["name"] for p in m["params"])
    result = "" if m["result"] == "" else f" -> {m['result']}"
    lines = [f"{m['name']}({params}){result}", "", _wrapped(m["summary"], ""), "",
             f"{m['kind'].capitalize()} {m['dispid']} of {_owner(interface_name)}."]
    if m["params"]:
        lines += ["", "Parameters:"]
        for p in m["params"]:
            notes = []
            if p["optional"]:
                notes.append(f"optional, default {p['default']!r}")
            if p["file_name"]:
                notes.append("a file name: str, bytes or a path-like")
            if p["by_ref"]:
                notes.append("by reference: pass a pictora.ByRef to get the value written back")
            head = f"    {p['name']}: {p['type']}" + (f" ({'; '.join(notes)})" if notes else "")
            lines.append(_wrapped(f"{head}: {p['meaning']}.", " " * 8))
    lines += ["", _wrapped(f"Returns: {m['result'] or 'nothing'}. {m['on_failure']}", "")]
    return "\n".join(lines)


def object_doc(interface_name):
    """The docstring of an object: what it is and each of its members in a line or two."""
    i = _interfaces()[interface_name]
    lines = [f"The members of {_owner(interface_name)} (help(obj.Name) tells one in full):", ""]
    seen = set()
    for m in i["members"]:
        if m["name"].lower() in seen:
            continue
        seen.add(m["name"].lower())
        called = _called(interface_name, m["name"])
        if called["kind"] == "method":
            head = f"{called['name']}({', '.join(p['name'] for p in called['params'])})"
        else:
            head = called["name"]
        lines.append(_wrapped(f"{head}: {called['summary']}", "    "))
    return "\n".join(lines)


def member_signature(interface_name, name):
    """An inspect.Signature of the member, for help() and editors."""
    m = _called(interface_name, name)
    if m is None:
        return None
    params = []
    for p in m["params"]:
        params.append(inspect.Parameter(
            p["name"], inspect.Parameter.POSITIONAL_OR_KEYWORD,
            default=p["default"] if p["optional"] else inspect.Parameter.empty,
            annotation=_annotation(p)))
    return inspect.Signature(params, return_annotation=_result_type(m))


def _result_type(m):
    """The Python type a call of the member returns; None for a member with no result."""
    return _PY_TYPES.get(m["result"], "None") if m["result"] else "None"


def _annotation(p):
    accepts = _FILE_NAME if p["file_name"] else _ACCEPTS.get(p["type"], _PY_TYPES[p["type"]])
    return f"ByRef | {accepts}" if p["by_ref"] else accepts


def _indent(text, prefix):
    return "\n".join(prefix + line if line else line for line in text.splitlines())


def _stub_class(i):
    lines = [f"class {i['name']}:"]
    owner = _owner(i["name"])
    lines.append(f'    """The members of {owner}."""')
    seen = set()
    for m in i["members"]:
        if m["name"].lower() in seen:
            continue
        seen.add(m["name"].lower())
        kinds = {x["kind"] for x in _members(i["name"], m["name"])}
        if "method" not in kinds:
            readable = "property get" in kinds
            typed = next(x for x in _members(i["name"], m["name"])
                         if x["kind"] == ("property get" if readable else "property put"))
            t = typed["result"] if readable else typed["params"][0]["type"]
            mode = "" if readable and "property put" in kinds else (
                "  # read-only" if readable else "  # write-only")
            lines.append(f"    {m['name']}: {_PY_TYPES[t]}{mode}")
            lines.append(_indent(f'"""{_wrapped(typed["summary"], "")}"""', "    "))
            continue
        called = _called(i["name"], m["name"])
        params = ["self"]
        for p in called["params"]:
            default = " = ..." if p["optional"] else ""
            name = p["name"] + ("_" if keyword.iskeyword(p["name"]) else "")
            params.append(f"{name}: {_annotation(p)}{default}")
        lines.append(f"    def {called['name']}({', '.join(params)}) -> {_result_type(called)}:")
        lines.append(_indent(f'"""{member_doc(i["name"], m["name"])}\n"""', "        "))
        lines.append("        ...")
    lines += ["    def __enter__(self) -> Self: ...",
              "    def __exit__(self, *exc_info: object) -> Literal[False]: ..."]
    return "\n".join(lines)


_STUB_HEAD = '''\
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
'''


def render_stub():
    """The text of __init__.pyi."""
    lib = type_library()
    parts = [_STUB_HEAD]
    for i in lib["interfaces"] + lib["platform_interfaces"]:
        parts.append(_stub_class(i) + "\n")
    for i in lib["interfaces"]:
        parts.append(f'@overload\ndef CreateObject(progid: Literal["{i["progid"]}"]) -> '
                     f'{i["name"]}: ...')
    parts.append("@overload\ndef CreateObject(progid: str) -> Object: ...")
    picture = lib["platform_interfaces"][0]["name"]
    parts.append(f"def LoadPicture(path: {_FILE_NAME}) -> {picture}: ...")
    parts.append("def type_library() -> dict[str, Any]: ...")
    parts.append("def explain(message: str | int, member: str | None = None) -> str | None: ...")
    parts.append("def explanations() -> list[dict[str, Any]]: ...")
    parts.append("def get_limits() -> dict[str, int]: ...")
    parts.append("def set_limits(*, max_pixels: int | None = None, max_bitmap_bytes: int | None = None, "
                 "max_scans: int | None = None) -> None: ...\n")
    parts.append(_pipeline_stub.render())
    return "\n".join(parts)


if __name__ == "__main__":
    print(render_stub(), end="")
