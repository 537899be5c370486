#!/usr/bin/env python3
"""The demo page under a crowd: requests a second with 1, 8 and 64 visitors at once.

Starts the demo server on the real component (port 0, its default number of workers, about
half the cores), then for each crowd size lets that many visitors post the same request
back to back for a few seconds: a 160-wide thumbnail of the 800x600 "harbour" sample
(OutputSpic; the page's own Python work outweighs the component's), and that sample turned
by 30 degrees (RotateImg; the component's work outweighs the page's). Prints requests a
second, failed requests, and the median and slowest answer time; the same with one worker
for comparison (one request at a time, as a single lock would have it).

    PYTHONPATH=build/python /usr/bin/python3 bench/demo_load.py [SECONDS]
"""
import http.client
import os
import statistics
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "demo"))
sys.path.insert(0, os.path.join(ROOT, "tests", "demo"))

import server  # noqa: E402
from test_server import multipart  # noqa: E402


def crowd(port, visitors, seconds, body, content_type):
    times, failures = [], []
    lock = threading.Lock()
    stop = time.monotonic() + seconds

    def visitor():
        conn = None
        while time.monotonic() < stop:
            began = time.monotonic()
            try:
                conn = conn or http.client.HTTPConnection("127.0.0.1", port, timeout=60)
                conn.request("POST", "/api/run", body=body, headers={"Content-Type": content_type})
                response = conn.getresponse()
                data = response.read()
                ok = response.status == 200 and b'"ok": true' in data
            except OSError as e:
                ok, conn = False, None
                data = repr(e).encode()
            with lock:
                (times if ok else failures).append(time.monotonic() - began)
            if not ok:
                conn = None

    threads = [threading.Thread(target=visitor) for _ in range(visitors)]
    began = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - began
    return len(times) / elapsed, len(failures), times


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 5.0
    import pictora
    server.Handler.log_message = lambda *args: None  # one line a request would swamp the figures
    requests = {
        "thumbnail": multipart({"operation": "thumbnail", "source_choice": "harbour",
                                "lngType": "1", "w": "160", "h": "0"}),
        "rotate 30": multipart({"operation": "rotate", "source_choice": "harbour", "nAngle": "30",
                                "bgColor": "#ffffff", "autoSize": "1"}),
    }
    samples = tempfile.mkdtemp(prefix="pictora-bench-samples-")
    print(f"{os.cpu_count()} cores; {seconds:g} s a crowd; POST /api/run on the 800x600 sample")
    for label, (content_type, body) in requests.items():
        for workers in (server.WORKERS, 1):
            httpd = server.serve(pictora, 0, samples, workers=workers)
            threading.Thread(target=httpd.serve_forever, daemon=True).start()
            port = httpd.server_address[1]
            crowd(port, 4, 1.0, body, content_type)  # warm up
            for visitors in (1, 8, 64):
                rate, failed, times = crowd(port, visitors, seconds, body, content_type)
                median = statistics.median(times) * 1000 if times else float("nan")
                slowest = max(times) * 1000 if times else float("nan")
                print(f"{label:9s} workers {workers:2d}  visitors {visitors:2d}: {rate:7.1f} requests/s, "
                      f"{failed} failed, median {median:6.1f} ms, slowest {slowest:7.1f} ms", flush=True)
            httpd.shutdown()
            httpd.server_close()


if __name__ == "__main__":
    main()
