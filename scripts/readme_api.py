#!/usr/bin/env python3
"""Writes the table of objects and members into the README, between its two markers.

The table comes from the type library through scripts/api_table.py, so the README never
restates the interface by hand.

    PYTHONPATH=build/python /usr/bin/python3 scripts/readme_api.py          # rewrite
    PYTHONPATH=build/python /usr/bin/python3 scripts/readme_api.py --check  # 1 if stale
"""
import argparse
import contextlib
import io
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
README = os.path.join(os.path.dirname(HERE), "README.md")
BEGIN = "<!-- api-table:begin -->"
END = "<!-- api-table:end -->"


def generated_table():
    sys.path.insert(0, HERE)
    import api_table  # prints the type library as markdown

    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        api_table.main()
    return out.getvalue().strip()


def splice(text, table):
    """text with the part between the markers replaced by table."""
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start or text.count(BEGIN) != 1 or text.count(END) != 1:
        raise ValueError(f"the README needs one {BEGIN} line followed by one {END} line")
    return text[:start + len(BEGIN)] + "\n" + table + "\n" + text[end:]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="change nothing; exit 1 when the README's table is not current")
    args = parser.parse_args(argv)
    with open(README, encoding="utf-8") as f:
        text = f.read()
    wanted = splice(text, generated_table())
    if args.check:
        if wanted != text:
            print("README.md: the table of objects and members is not current; run "
                  "scripts/readme_api.py", file=sys.stderr)
            return 1
        return 0
    if wanted != text:
        tmp = README + ".part"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(wanted)
        os.replace(tmp, README)
    return 0


if __name__ == "__main__":
    sys.exit(main())
