"""The README's table of objects and members is the type library's, and stays so."""
import os
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import readme_api  # noqa: E402


def test_splice_replaces_only_the_marked_block():
    text = f"intro\n{readme_api.BEGIN}\nold\nrows\n{readme_api.END}\nrest\n"
    once = readme_api.splice(text, "| new |")
    assert once == f"intro\n{readme_api.BEGIN}\n| new |\n{readme_api.END}\nrest\n"
    assert readme_api.splice(once, "| new |") == once
    for broken in ("no markers", f"{readme_api.END}\n{readme_api.BEGIN}",
                   f"{readme_api.BEGIN}{readme_api.BEGIN}{readme_api.END}"):
        with pytest.raises(ValueError):
            readme_api.splice(broken, "x")


def test_readme_table_is_current():
    pytest.importorskip("pictora", reason="the pictora package is not built")
    assert readme_api.main(["--check"]) == 0


def test_readme_names_every_step_of_the_test_command():
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    steps = sorted(os.listdir(os.path.join(ROOT, "scripts", "test.d")))
    missing = [step for step in steps if step.endswith(".sh") and f"`{step}`" not in readme]
    assert steps and not missing, f"README.md's list of the test command's steps lacks {missing}"
