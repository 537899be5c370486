#!/usr/bin/env python3
"""The layering check on a small tree: which includes it lets through and which it names."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

# A platform of two parts, a picture part beside text, and a codec above the drawing layer
# that links no picture services; one binding with a module that this build does not make.
LAYERING = """\
public pictora_platform_core platform/pixels.h
public pictora_draw platform/gdi.h
platform pictora_draw platform/draw/objects.h
public pictora_picture platform/picture.h
public pictora_text platform/text.h
public pictora_jpeg jpeg/cjpeg.h
links pictora_platform_core
links pictora_draw pictora_platform_core
links pictora_picture pictora_draw
links pictora_text pictora_draw
links pictora_jpeg pictora_draw
links _binding pictora_jpeg
compiles _binding bindings/py/src/module.cc
"""
HEADERS = ["platform/pixels.h", "platform/gdi.h", "platform/draw/objects.h",
           "platform/draw/private.h", "platform/picture.h", "platform/text.h", "jpeg/cjpeg.h",
           "jpeg/tables.h"]


class CheckIncludesTest(unittest.TestCase):
    def problems(self, file, include):
        """The check's report on a tree where FILE includes INCLUDE."""
        with tempfile.TemporaryDirectory() as root:
            files = {"src/" + h: "" for h in HEADERS}
            files.update({"bindings/py/src/module.cc": "", "bindings/py/src/unbuilt.cc": ""})
            files[file] = f'#include <vector>\n#include "{include}"\n'
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            layering_file = os.path.join(root, "layering.txt")
            with open(layering_file, "w") as f:
                f.write(LAYERING)
            return check_includes.check(root, check_includes.Layering(layering_file))

    def test_includes(self):
        cases = [
            # (file, include, what the check reports, or None)
            ("src/jpeg/encode.cc", "jpeg/tables.h", None),
            ("src/jpeg/encode.cc", "platform/gdi.h", None),
            ("src/jpeg/encode.cc", "platform/pixels.h", None),  # linked through draw
            ("src/jpeg/encode.cc", "platform/picture.h", "pictora_jpeg does not link pictora_picture"),
            ("src/platform/picture/png.cc", "platform/text.h",
             "pictora_picture does not link pictora_text"),
            ("src/platform/draw/blit.cc", "platform/picture.h", "pictora_picture is above pictora_draw"),
            ("src/platform/pixels.cc", "platform/gdi.h", "pictora_draw is above pictora_platform_core"),
            ("src/platform/picture/png.cc", "platform/draw/objects.h", None),
            ("src/platform/picture/png.cc", "platform/draw/private.h", "a private header of pictora_draw"),
            ("src/jpeg/encode.cc", "platform/draw/objects.h", "a private header of pictora_draw"),
            ("bindings/py/src/module.cc", "jpeg/cjpeg.h", None),
            ("bindings/py/src/module.cc", "jpeg/tables.h", "a private header of pictora_jpeg"),
            ("bindings/py/src/module.cc", "platform/text.h", "_binding does not link pictora_text"),
            ("bindings/py/src/module.h", "platform/text.h", "_binding does not link pictora_text"),
            ("bindings/py/src/unbuilt.cc", "platform/text.h", None),  # no library of this build
            ("src/unknown/thing.cc", "platform/gdi.h", "pictora_unknown is no library"),
        ]
        for file, include, expected in cases:
            with self.subTest(file=file, include=include):
                problems = self.problems(file, include)
                if expected is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(expected, problems[0])
                    self.assertTrue(problems[0].startswith(file), problems[0])


if __name__ == "__main__":
    unittest.main()
