#!/usr/bin/env python3
"""Fails when an #include in src/ or bindings/ reaches past what its library links.

A file may include the headers of its own library, and the public headers (as their
CMake targets export them) of the libraries its library links, directly or through
others; never a header of a library it does not link (one above it, or a peer), nor a
private header of another library. The parts of the platform may also include the few
private headers another platform part shares with them. The facts come from CMake
(pictora_write_layering in cmake/Warnings.cmake), so the order is the DEPS of the
CMake lists and is written nowhere else.

A file under src/ belongs to the library of its folder (src/platform/<part>/ to
pictora_<part>; the headers directly under src/platform/ to the library that exports
them, else pictora_platform_core). A source under bindings/ belongs to the libraries
that compile it, and a header there to those that compile a file of its folder; files
that no library of this build compiles are not checked.

Usage: check_includes.py ROOT LAYERING_FILE
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".cc", ".cpp", ".hpp")


class Layering:
    def __init__(self, path):
        self.public = collections.defaultdict(set)
        self.shared = collections.defaultdict(set)
        self.links = {}
        self.compiles = collections.defaultdict(set)
        with open(path) as f:
            for line in f:
                fields = line.split()
                if not fields:
                    continue
                kind, library, rest = fields[0], fields[1], fields[2:]
                if kind == "public":
                    self.public[library].add(rest[0])
                elif kind == "platform":
                    self.shared[library].add(rest[0])
                elif kind == "links":
                    self.links[library] = rest
                elif kind == "compiles":
                    for file in rest:
                        self.compiles[file].add(library)
        self.exporter = {h: lib for lib, headers in self.public.items() for h in headers}
        self.closures = {}

    def reach(self, library):
        """The libraries LIBRARY links, directly or through others."""
        if library not in self.closures:
            seen, pending = set(), list(self.links.get(library, []))
            while pending:
                dep = pending.pop()
                if dep not in seen:
                    seen.add(dep)
                    pending.extend(self.links.get(dep, []))
            self.closures[library] = seen
        return self.closures[library]

    def owner(self, path_under_src):
        pieces = path_under_src.split("/")
        if pieces[0] == "platform":
            if len(pieces) > 2:
                return "pictora_" + pieces[1]
            return self.exporter.get(path_under_src, "pictora_platform_core")
        return "pictora_" + pieces[0]

    def binding_owners(self, path_under_root):
        if not path_under_root.endswith(".h"):
            return self.compiles.get(path_under_root, set())
        folder = os.path.dirname(path_under_root)
        return {lib for file, libs in self.compiles.items() if os.path.dirname(file) == folder
                for lib in libs}


def problem_of(layering, here, in_platform, header):
    """What is wrong with the libraries HERE including HEADER (a path under src/), or None."""
    there = layering.owner(header)
    if there in here:
        return None
    if not any(there in layering.reach(h) for h in here):
        names = " and ".join(sorted(here))
        if any(h in layering.reach(there) for h in here):
            return f"{there} is above {names}"
        return f"{names} does not link {there}"
    if header in layering.public[there]:
        return None
    if in_platform and header in layering.shared[there]:
        return None
    return f"a private header of {there}"


def check(root, layering):
    src = os.path.join(root, "src")
    problems = []
    for top in (src, os.path.join(root, "bindings")):
        for folder, _, files in os.walk(top):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, file)
                in_bindings = top != src
                if in_bindings:
                    here = layering.binding_owners(os.path.relpath(path, root))
                    if not here:
                        continue  # not built in this configuration
                else:
                    here = {layering.owner(os.path.relpath(path, src))}
                    if not here <= layering.links.keys():
                        problems.append(f"{os.path.relpath(path, root)}: {next(iter(here))} is no library")
                        continue
                in_platform = not in_bindings and os.path.relpath(path, src).startswith("platform/")
                text = open(path, encoding="utf-8").read()
                for match in INCLUDE.finditer(text):
                    header = match.group(1)
                    if in_bindings and os.path.exists(os.path.join(folder, header)):
                        continue  # a binding's own header beside it
                    if not os.path.exists(os.path.join(src, header)):
                        continue  # not the project's (a library's, or generated)
                    problem = problem_of(layering, here, in_platform, header)
                    if problem:
                        line = text.count("\n", 0, match.start()) + 1
                        problems.append(f"{os.path.relpath(path, root)}:{line}: includes {header}: {problem}")
    return problems


def main():
    problems = check(sys.argv[1], Layering(sys.argv[2]))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
