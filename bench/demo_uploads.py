#!/usr/bin/env python3
"""The demo server's memory under a crowd of uploads: 200 visitors post an 8 MiB picture
each, all at once, and the server's peak resident memory is read when every one has been
answered.

The server runs as a process of its own (demo/server.py on the real component, its
default workers and bounds); the upload is a 3000 x 2000 photograph-like JPEG padded after
its end marker to 8 MiB, made by bench/make_photo.py, asked for a 160-wide thumbnail.
Prints the answers by status, the slowest answer and the server's peak memory (VmHWM).

    PYTHONPATH=build/python /usr/bin/python3 bench/demo_uploads.py [VISITORS] [--server DIR]

DIR is the folder of the server.py to measure (default: this tree's demo/), so that
another tree's server can be measured the same way.
"""
import argparse
import collections
import http.client
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "demo"))
sys.path.insert(0, os.path.join(ROOT, "tests", "demo"))

from test_server import multipart  # noqa: E402

UPLOAD_BYTES = 8 << 20


def upload(folder):
    path = os.path.join(folder, "photo.jpg")
    subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_photo.py"), "3000", "2000",
                    path], check=True)
    data = open(path, "rb").read()
    return data + b"\0" * (UPLOAD_BYTES - len(data))  # after the end marker: not read


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("visitors", type=int, nargs="?", default=200)
    parser.add_argument("--server", default=os.path.join(ROOT, "demo"))
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="pictora-bench-uploads-")
    content_type, body = multipart({"operation": "thumbnail", "source_choice": "upload",
                                    "lngType": "1", "w": "160", "h": "0"},
                                   [("source", "photo.jpg", upload(folder))])
    env = dict(os.environ, PYTHONPATH=os.environ.get("PYTHONPATH",
                                                     os.path.join(ROOT, "build", "python")))
    server = subprocess.Popen([sys.executable, os.path.join(args.server, "server.py"), "--port",
                               "0", "--samples", os.path.join(folder, "samples")],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              env=env)
    try:
        line = server.stdout.readline()  # "Pictora demo: http://127.0.0.1:PORT/ ..."
        port = int(line.split("http://", 1)[1].split("/", 1)[0].rsplit(":", 1)[1])
        start = threading.Barrier(args.visitors)
        answers, slowest = collections.Counter(), [0.0]
        lock = threading.Lock()

        def visit():
            start.wait()  # every upload begins together
            began = time.monotonic()
            try:
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=300)
                conn.request("POST", "/api/run", body=body, headers={"Content-Type": content_type})
                response = conn.getresponse()
                answer = json.loads(response.read())
                kind = f"{response.status} {'ok' if answer.get('ok') else answer.get('message')}"
                conn.close()
            except (OSError, ValueError) as e:
                kind = f"no answer ({type(e).__name__})"
            with lock:
                answers[kind] += 1
                slowest[0] = max(slowest[0], time.monotonic() - began)

        began = time.monotonic()
        visitors = [threading.Thread(target=visit) for _ in range(args.visitors)]
        for v in visitors:
            v.start()
        for v in visitors:
            v.join()
        elapsed = time.monotonic() - began
        peak = peak_kib(server.pid)
    finally:
        server.terminate()
        server.wait()
    print(f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; {args.visitors} uploads of "
          f"{len(body) / (1 << 20):.1f} MiB at once to {args.server}/server.py")
    for kind, count in sorted(answers.items()):
        print(f"  {count:4d} x {kind}")
    print(f"  all answered in {elapsed:.1f} s (slowest {slowest[0]:.1f} s); "
          f"server peak memory {peak / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
