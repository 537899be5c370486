"""The Debian packaging's own texts against the code they describe: the man page of
pictora-thumbnail names every option the command takes, and the changelog's version is
pyproject.toml's."""

import contextlib
import io
import pathlib
import re
import tomllib

import pytest

from pictora import thumbnail

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_the_man_page_names_every_option_of_the_command():
    help_text = io.StringIO()
    with contextlib.redirect_stdout(help_text), pytest.raises(SystemExit):
        thumbnail.parse_arguments(["--help"], "pictora-thumbnail")
    options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text.getvalue())) - {"--help"}
    assert {"--output", "--size", "--jobs", "--quality"} <= options
    # roff writes a hyphen as \-
    page = (ROOT / "debian" / "pictora-thumbnail.1").read_text().replace("\\-", "-")
    missing = sorted(option for option in options if option not in page)
    assert missing == [], f"describe {missing} in debian/pictora-thumbnail.1"


def test_the_changelog_is_at_the_version_of_pyproject():
    with open(ROOT / "pyproject.toml", "rb") as f:
        version = tomllib.load(f)["project"]["version"]
    first = (ROOT / "debian" / "changelog").read_text().splitlines()[0]
    assert re.match(r"pictora \(([^)]+)\) ", first).group(1) == version
