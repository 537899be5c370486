#!/usr/bin/env python3
"""Fails when an #include in src/ or bindings/ breaks the dependency order.

The order: base <- platform_core <- draw <- {picture, text} <- {jpeg, raster, watermark}
<- {facade, pipeline} <- component <- bindings. A file may include headers of its own part, and the
public headers (as its CMake target exports them) of parts below it; never a header of a
part above it, of a peer (picture and text; jpeg, raster and watermark; facade and pipeline), or a private
header of another part. The parts of the platform may also include the few private
headers another platform part shares with them (marked "platform").

Usage: check_includes.py ROOT PUBLIC_HEADERS_FILE, where the file holds one
"part:path/under/src.h" line per exported header, or "part:path:platform" per shared one.
"""
import os
import re
import sys

RANK = {
    "base": 0,
    "platform_core": 1,
    "draw": 2,
    "picture": 3, "text": 3,
    "jpeg": 4, "raster": 4, "watermark": 4,
    "facade": 5, "pipeline": 5,
    "component": 6,
    "bindings": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def part_of(path_under_src, owner_of_public):
    """The part that owns a file, given its path under src/."""
    pieces = path_under_src.split("/")
    if pieces[0] == "platform":
        if len(pieces) > 2:
            return pieces[1]  # platform/draw/..., platform/picture/..., platform/text/...
        return owner_of_public.get(path_under_src, "platform_core")
    return pieces[0]


def main():
    root, public_file = sys.argv[1], sys.argv[2]
    src = os.path.join(root, "src")
    public = {}
    shared = {}
    owner_of_public = {}
    with open(public_file) as f:
        for line in f:
            fields = line.strip().split(":")
            if len(fields) == 2:
                public.setdefault(fields[0], set()).add(fields[1])
                owner_of_public[fields[1]] = fields[0]
            elif len(fields) == 3 and fields[2] == "platform":
                shared.setdefault(fields[0], set()).add(fields[1])
    problems = []
    for top, name in ((src, None), (os.path.join(root, "bindings"), "bindings")):
        for folder, _, files in os.walk(top):
            for file in sorted(files):
                if not file.endswith((".h", ".cc", ".cpp", ".hpp")):
                    continue
                path = os.path.join(folder, file)
                here = name or part_of(os.path.relpath(path, src), owner_of_public)
                if here not in RANK:
                    problems.append(f"{path}: part '{here}' is not in the dependency order")
                    continue
                text = open(path, encoding="utf-8").read()
                for match in INCLUDE.finditer(text):
                    header = match.group(1)
                    if os.path.exists(os.path.join(folder, header)) and name:
                        continue  # a binding's own header beside it
                    if not os.path.exists(os.path.join(src, header)):
                        continue  # not the project's (a library's, or generated)
                    there = part_of(header, owner_of_public)
                    if there == here:
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    where = f"{os.path.relpath(path, root)}:{line}: {here} includes {header}"
                    if there not in RANK:
                        problems.append(f"{where}: part '{there}' is not in the dependency order")
                    elif RANK[there] > RANK[here]:
                        problems.append(f"{where}: {there} is above {here}")
                    elif RANK[there] == RANK[here]:
                        problems.append(f"{where}: {here} and {there} are peers and never include each other")
                    elif header in public.get(there, set()):
                        continue
                    elif header in shared.get(there, set()) and RANK[here] <= RANK["text"]:
                        continue
                    else:
                        problems.append(f"{where}: a private header of {there}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
