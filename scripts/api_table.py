#!/usr/bin/env python3
"""Prints the members of the type library as a markdown table, for the README.

    PYTHONPATH=build/python python3 scripts/api_table.py
"""

import pictora


def param_text(p):
    text = f"{'ByRef ' if p['by_ref'] else ''}`{p['name']}` {p['type']}"
    if p["optional"]:
        text = f"[{text} = {p['default']!r}]"
    return text


def main():
    lib = pictora.type_library()
    major, minor = lib["version"]
    print(f"Type library `{lib['name']}` {major}.{minor}: \"{lib['help']}\"\n")
    for interface in lib["interfaces"]:
        print(f"### `{interface['progid']}` (`{interface['name']}`)\n")
        print("| Member | Kind | Id | Parameters | Result |")
        print("|---|---|---|---|---|")
        for m in interface["members"]:
            params = ", ".join(param_text(p) for p in m["params"]) or "none"
            print(f"| `{m['name']}` | {m['kind']} | {m['dispid']} | {params} | {m['result'] or 'none'} |")
        print()


if __name__ == "__main__":
    main()
