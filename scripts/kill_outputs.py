#!/usr/bin/env python3
"""Kills outputs at random moments and checks that no file is ever lost or left half-made.

Each round starts a child process that makes a JPEG over an existing target file
(OutputSpic, CropImage or RotateImg in turn, on a generated photograph-sized source), waits
until the child has loaded the source, and kills it with SIGKILL at a random moment within
the time the output takes. Afterwards the target must hold either the old file or the new
one, byte for byte, and no temporary file may be left in the folder. Prints the tally.

    PYTHONPATH=build/python /usr/bin/python3 scripts/kill_outputs.py [ROUNDS]
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

CHILD = r"""
import sys, pictora
method, source, target = sys.argv[1:4]
r = pictora.CreateObject("Pictora.Resize")
r.LoadSoucePic(source)
print("ready", flush=True)
if method == "OutputSpic":
    result = r.OutputSpic(target, 2400, 0, 1)
elif method == "CropImage":
    result = r.CropImage(target, 100, 100, 2400, 1600)
else:
    result = r.RotateImg(target, 30, 0xFFFFFF)
sys.exit(0 if result == 1 else 1)
"""
METHODS = ("OutputSpic", "CropImage", "RotateImg")


def make_source(path):
    from PIL import Image, ImageDraw
    image = Image.new("RGB", (3000, 2000), (40, 90, 160))
    draw = ImageDraw.Draw(image)
    for i in range(0, 3000, 37):
        draw.line([(i, 0), (3000 - i, 2000)], fill=(i % 255, 200 - i % 200, 90), width=5)
    image.save(path, quality=92)


def run_child(method, source, target):
    return subprocess.Popen([sys.executable, "-c", CHILD, method, source, target],
                            stdout=subprocess.PIPE, env=os.environ)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    work = tempfile.mkdtemp(prefix="pictora-kill-")
    source = os.path.join(work, "source.jpg")
    make_source(source)
    old = b"the old file, which must never be lost\n" * 1000
    target = os.path.join(work, "target.jpg")

    # The new file each method makes, and how long making it takes once loaded.
    expected, duration = {}, {}
    for method in METHODS:
        with open(target, "wb") as f:
            f.write(old)
        child = run_child(method, source, target)
        child.stdout.readline()
        began = time.monotonic()
        if child.wait() != 0:
            sys.exit(f"{method} failed without being killed")
        duration[method] = time.monotonic() - began
        with open(target, "rb") as f:
            expected[method] = f.read()
    print("output times once loaded: " + ", ".join(f"{m} {duration[m] * 1000:.0f} ms" for m in METHODS))

    tally = {"old": 0, "new": 0, "other": 0, "temporaries": 0}
    random.seed(16)
    for n in range(rounds):
        method = METHODS[n % len(METHODS)]
        with open(target, "wb") as f:
            f.write(old)
        child = run_child(method, source, target)
        child.stdout.readline()  # loaded: the output starts now
        time.sleep(random.uniform(0, duration[method] * 1.1))
        child.send_signal(signal.SIGKILL)
        child.wait()
        child.stdout.close()
        with open(target, "rb") as f:
            content = f.read()
        state = "old" if content == old else "new" if content == expected[method] else "other"
        tally[state] += 1
        left = [e for e in os.listdir(work) if e.startswith(".pictora-")]
        tally["temporaries"] += len(left)
        for e in left:
            os.unlink(os.path.join(work, e))
        if state == "other":
            print(f"round {n}: {method} left a target of {len(content)} bytes that is neither file")
    print(f"{rounds} kills: old file whole {tally['old']}, new file whole {tally['new']}, "
          f"anything else {tally['other']}; temporaries left {tally['temporaries']}")
    for e in os.listdir(work):
        os.unlink(os.path.join(work, e))
    os.rmdir(work)
    sys.exit(0 if tally["other"] == 0 and tally["temporaries"] == 0 else 1)


if __name__ == "__main__":
    main()
