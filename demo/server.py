#!/usr/bin/env python3
"""The Pictora demo page, served by Python's standard library.

A visitor picks a picture (an upload or a bundled sample) and an operation; the server
drives Pictora.Resize through the `pictora` package exactly as a page script would and
answers with the JPEG, its size, and the component's own message when a method returns 0.

    PYTHONPATH=build/python /usr/bin/python3 demo/server.py [--port 8080]

Each request works in a private temporary folder (mode 0700) that is removed when the
answer has been made; uploads are streamed there as they arrive, under fixed names, so
nothing a visitor sends chooses a path on the server and no upload is held in memory.

Requests run side by side, each on its own Resize object, up to WORKERS at once (about
half the machine's cores); more wait their turn. At most IN_FLIGHT requests are read at
once: further connections wait in the listen backlog until one is answered. A client that
stops sending is answered 408 after TIMEOUT seconds. Nothing is shared between requests
but the read-only samples. The component's resource limits are lowered to what the page
accepts, so a hostile upload costs no more than an allowed one.
"""
import argparse
import base64
import http.server
import json
import logging
import os
import shutil
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import form_reader  # noqa: E402
import make_samples  # noqa: E402
import operations  # noqa: E402
from operations import BadRequest  # noqa: E402

MAX_BODY = 12 * 1024 * 1024  # one request: a picture and its watermark pictures
MAX_FILE = 8 * 1024 * 1024  # one uploaded picture
UPLOADS = ("source", "mark", "mask", "png")  # form file fields, saved under these names

STATIC = {
    "/": ("index.html", "text/html; charset=utf-8"),
    "/app.js": ("app.js", "text/javascript; charset=utf-8"),
    "/style.css": ("style.css", "text/css; charset=utf-8"),
}
TYPES = {".png": "image/png", ".bmp": "image/bmp", ".jpg": "image/jpeg"}
# Operations that run at once; the others wait. The component releases the interpreter
# lock while it works, so these use as many cores.
WORKERS = max(1, (os.cpu_count() or 2) // 2)
# Connections the system keeps waiting for the server to accept, so that a crowd arriving
# at once is queued rather than reset.
BACKLOG = 256
# Requests read and answered at once; the rest wait in the backlog. Each costs a chunk of
# memory while its upload streams to disk, and no more than that until a worker takes it.
IN_FLIGHT = 4 * WORKERS
# Seconds a client may leave the server waiting for the next bytes of its request.
TIMEOUT = 30
# The largest bitmap a request may make: a rotated canvas of the largest picture allowed.
MAX_BITMAP_BYTES = 256 << 20


class Demo:
    """Everything the page asks for, apart from HTTP itself."""

    def __init__(self, component, samples_dir, workers=WORKERS):
        self.pictora = component
        self.samples = make_samples.make_all(samples_dir)
        # At most `workers` pictures at a time: with the limits below, memory use stays
        # bounded whatever the visitors do.
        self.slots = threading.BoundedSemaphore(workers)
        component.set_limits(max_pixels=operations.MAX_PIXELS, max_bitmap_bytes=MAX_BITMAP_BYTES)
        self.sizes = {name: self.measure(path) for name, path in self.samples.items()}

    # -- answers to GET --------------------------------------------------------------

    def info(self):
        r = self.pictora.CreateObject("Pictora.Resize")
        copyright = r.CopyRight()
        r.Free()
        return {
            "copyright": copyright,
            "operations": [{"name": name, "label": label, "member": member}
                           for name, (label, member, _) in operations.OPERATIONS.items()],
            "samples": [{"name": name, "kind": kind, "size": self.sizes[name],
                         "bytes": os.path.getsize(self.samples[name])}
                        for name, (_, kind) in make_samples.SAMPLES.items()],
            "limits": {"body": MAX_BODY, "file": MAX_FILE, "side": operations.MAX_SIDE,
                       "pixels": operations.MAX_PIXELS},
        }

    def sample(self, name):
        """The bytes and type of a bundled sample, chosen from the fixed list only."""
        if name not in make_samples.SAMPLES:
            return None
        path = self.samples[name]
        with open(path, "rb") as f:
            return f.read(), TYPES[os.path.splitext(path)[1]]

    def measure(self, path):
        """[width, height] of a picture file as the component sees it, or None."""
        r = self.pictora.CreateObject("Pictora.Resize")
        try:
            r.LoadSoucePic(path)
            w, h = self.pictora.ByRef(), self.pictora.ByRef()
            if r.GetSourceInfo(w, h) == 1:
                return [w.value, h.value]
            return None
        except self.pictora.DispatchError:
            return None
        finally:
            r.Free()

    # -- the operation -----------------------------------------------------------------

    def run(self, fields, uploads, work=None):
        """One operation on one picture; the answer the page shows, as a dict. `uploads`
        maps a form field to the path where the request's reader saved it in `work`, the
        request's private folder (which its caller removes), or to the bytes themselves;
        without `work`, the operation makes a folder of its own and removes it."""
        name = fields.get("operation", "")
        if name not in operations.OPERATIONS:
            raise BadRequest("unknown operation")
        quality = operations.int_field(fields, "Quality", 1, 100, 75)
        own = work is None
        if own:
            work = tempfile.mkdtemp(prefix="pictora-demo-")
        try:
            with self.slots:
                return self._run_in(work, name, quality, fields, uploads)
        finally:
            if own:
                shutil.rmtree(work, ignore_errors=True)

    def _picture(self, work, role, fields, uploads, default):
        """Path of the picture for a role: the upload saved under a fixed name, or a sample."""
        choice = fields.get(role + "_choice", "") or default
        if choice == "upload":
            if role not in uploads:
                raise BadRequest(f"choose a file to upload for the {role} picture")
            upload = uploads[role]
            if isinstance(upload, str):  # saved in `work` as the request arrived
                return upload, role
            path = os.path.join(work, role)  # the visitor's file name is never used
            with open(path, "wb") as f:
                f.write(upload)
            return path, role
        if choice == "none" and role == "mask":
            return None, None
        kind = "source" if role == "source" else role
        if choice not in make_samples.SAMPLES or make_samples.SAMPLES[choice][1] != kind:
            raise BadRequest(f"unknown sample for the {role} picture")
        return self.samples[choice], make_samples.SAMPLES[choice][0]

    def _run_in(self, work, name, quality, fields, uploads):
        label, _, build = operations.OPERATIONS[name]
        source, source_name = self._picture(work, "source", fields, uploads, "harbour")
        shown = {source: source_name}
        files = {}
        if name == "image":
            files["mark"], shown_mark = self._picture(work, "mark", fields, uploads, "logo")
            files["mask"], shown_mask = self._picture(work, "mask", fields, uploads, "none")
            shown.update({files["mark"]: shown_mark, files["mask"]: shown_mask})
            shown.pop(None, None)
        elif name in ("png", "pipeline"):
            files["png"], shown_png = self._picture(work, "png", fields, uploads, "badge")
            shown[files["png"]] = shown_png
        original = self.measure(source)
        if original is not None:
            operations.check_size(*original)
        if name != "pipeline":  # pictora.Image scales the badge itself, from the full one
            operations.scale_bundled_marks(files, shown, original,
                                           os.path.dirname(self.samples["logo"]))
        target = os.path.join(work, "result.jpg")
        shown[target] = "result.jpg"
        files["picture"] = source
        built = build(fields, target, files, original)
        answer = {"operation": name, "label": label,
                  "original": {"size": original, "bytes": os.path.getsize(source)}}
        answer["notes"] = list(getattr(built, "notes", []))
        if isinstance(built, operations.Job):
            answer["script"] = built.text(shown, quality)
            answer["php"] = built.text(shown, quality, operations.PHP)
            jpeg, message = self._run_job(built, quality)
            member = built.member
        else:
            calls = ([operations.Call("let", "Quality", quality),
                      operations.Call("LoadSoucePic", source)] + built)
            answer["script"] = operations.resize_script(calls, shown)
            # The same calls as a PHP page makes them with the pictora extension.
            answer["php"] = operations.resize_script(calls, shown, operations.PHP)
            jpeg, message = self._call(calls, target)
            member = calls[-1].member
        if jpeg is None:
            # The component's own words, and beside them what they mean in English.
            answer.update(ok=False, message=message,
                          explanation=self.pictora.explain(message, member))
            return answer
        result_type = getattr(built, "result_type", "image/jpeg")
        fmt = operations.format_field(fields)
        if fmt != "jpeg" and not isinstance(built, operations.PipelineJob):
            # The component's picture encoded again in the chosen format.
            answer["script"] += operations.converted_lines(fmt, quality)
            answer["php"] += operations.converted_lines(fmt, quality, operations.PHP)
            jpeg, message = self._convert(jpeg, fmt, quality)
            if jpeg is None:
                answer.update(ok=False, message=message, explanation=None)
                return answer
            result_type = operations.FORMATS[fmt][0]
        with open(target, "wb") as f:  # measured the way a script would: load it again
            f.write(jpeg)
        answer.update(ok=True, result={"size": self.measure(target), "bytes": len(jpeg),
                                       "type": result_type,
                                       "jpeg": base64.b64encode(jpeg).decode("ascii")},
                      pictures=getattr(built, "pictures", []))
        return answer

    def _convert(self, data, fmt, quality):
        """The picture's bytes encoded again as `fmt`; (bytes, None) or (None, message)."""
        try:
            return self.pictora.open(data).tobytes(fmt, quality=None if fmt == "png" else quality), None
        except (ValueError, TypeError) as e:
            return None, str(e)
        except Exception as e:
            if type(e).__name__ in ("DecodeError", "LimitError"):
                return None, f"{type(e).__name__}: {e}"
            raise

    def _run_job(self, job, quality):
        """Runs a job; (its bytes, None) or (None, message)."""
        try:
            return job.run(self.pictora, quality)
        except self.pictora.DispatchError as e:
            return None, f"{e.number}:{e.description}"
        except (ValueError, TypeError, OSError) as e:  # pictora.Image's, as a script sees them
            return None, str(e)
        except Exception as e:
            if type(e).__name__ in ("DecodeError", "LimitError"):
                return None, f"{type(e).__name__}: {e}"
            raise

    def _call(self, calls, target):
        """Runs the calls on a new Resize; (JPEG bytes, None) or (None, message)."""
        r = self.pictora.CreateObject("Pictora.Resize")
        try:
            result = None
            for call in calls:
                result = call.run(r)
            if isinstance(result, (bytes, bytearray)):  # OutputBinary
                return bytes(result), None
            if result != 1:
                return None, r.ErrorInfo() or f"{calls[-1].member} returned {result!r}"
        except self.pictora.DispatchError as e:
            return None, f"{e.number}:{e.description}"
        finally:
            r.Free()
        try:
            with open(target, "rb") as f:
                jpeg = f.read()
        except FileNotFoundError:
            jpeg = b""
        if not jpeg:
            return None, f"{calls[-1].member} returned 1 but wrote no picture"
        return jpeg, None


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "PictoraDemo"
    timeout = TIMEOUT  # a client that stops sending does not hold a thread for ever
    demo = None  # set by serve()

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path in STATIC:
            file_name, kind = STATIC[path]
            with open(os.path.join(HERE, "static", file_name), "rb") as f:
                return self._send(200, f.read(), kind)
        if path == "/api/info":
            return self._json(200, self.demo.info())
        if path.startswith("/samples/"):
            found = self.demo.sample(path[len("/samples/"):])
            if found:
                return self._send(200, *found)
        self._json(404, {"ok": False, "message": "not found"})

    def do_POST(self):
        if self.path != "/api/run":
            return self._json(404, {"ok": False, "message": "not found"})
        work = None
        try:
            length = self.headers.get("Content-Length", "")
            if not length.isdigit():
                raise BadRequest("the request must say its length", status=411)
            if int(length) > MAX_BODY:
                self.close_connection = True  # the body is not read
                raise BadRequest(f"a request may hold at most {operations.mib(MAX_BODY)}",
                                 status=413)
            work = tempfile.mkdtemp(prefix="pictora-demo-")
            fields, uploads = form_reader.read_form(
                self.rfile, int(length), self.headers.get("Content-Type", ""), work, UPLOADS,
                MAX_FILE)
            self._json(200, self.demo.run(fields, uploads, work))
        except BadRequest as e:
            self.close_connection = True  # what is left of the body is not read
            self._json(e.status, {"ok": False, "message": e.message})
        except TimeoutError:  # the client stopped sending its request
            self.close_connection = True
            self._json(408, {"ok": False, "message": f"the request did not arrive within "
                                                     f"{self.timeout} seconds"})
        except Exception:  # a fault of the demo or the binding: logged, and said so
            logging.getLogger("demo").exception("request failed")
            self._json(500, {"ok": False, "message": "the server failed on this request; "
                                                     "its log says why"})
        finally:
            if work is not None:
                shutil.rmtree(work, ignore_errors=True)

    def _json(self, status, value):
        self._send(status, json.dumps(value, ensure_ascii=False).encode("utf-8"),
                   "application/json; charset=utf-8")

    def _send(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Content-Security-Policy",
                         "default-src 'self'; img-src 'self' data: blob:; object-src 'none'")
        self.end_headers()
        self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    """A thread per connection, at most `in_flight` connections at once, and a listen
    backlog for the crowd beyond them."""
    request_queue_size = BACKLOG
    daemon_threads = True

    def __init__(self, address, handler, in_flight=IN_FLIGHT):
        super().__init__(address, handler)
        self.in_flight = threading.BoundedSemaphore(in_flight)

    def get_request(self):
        # A connection leaves the backlog only for a free slot. Without one, the accept is
        # put off (an OSError here makes the serving loop poll again), so that the loop
        # still sees a shutdown.
        if not self.in_flight.acquire(timeout=0.2):
            raise OSError("every request slot is taken")
        try:
            return super().get_request()
        except BaseException:
            self.in_flight.release()
            raise

    def shutdown_request(self, request):
        # Called once for every connection get_request gave, however it ended.
        try:
            super().shutdown_request(request)
        finally:
            self.in_flight.release()


def serve(component, port, samples_dir, host="127.0.0.1", workers=WORKERS, in_flight=IN_FLIGHT,
          timeout=TIMEOUT):
    """Makes the server (port 0 picks a free one); the caller runs serve_forever()."""
    handler = type("DemoHandler", (Handler,),
                   {"demo": Demo(component, samples_dir, workers), "timeout": timeout})
    return Server((host, port), handler, in_flight)


def import_pictora():
    try:
        import pictora
    except ImportError:
        sys.path.insert(0, os.path.join(ROOT, "build", "python"))
        try:
            import pictora
        except ImportError as e:
            sys.exit(f"cannot import pictora ({e}); build it first: ./scripts/demo.sh "
                     "does the set-up and the build")
    return pictora


def main():
    parser = argparse.ArgumentParser(description="Serve the Pictora demo page.")
    parser.add_argument("--port", type=int, default=8080,
                        help="port on 127.0.0.1 (default 8080; 0 picks a free one)")
    parser.add_argument("--samples", default=os.path.join(ROOT, "build", "demo-samples"),
                        help="folder for the generated sample pictures")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING, format="%(name)s: %(message)s")
    server = serve(import_pictora(), args.port, args.samples)
    host, port = server.server_address[:2]
    print(f"Pictora demo: http://{host}:{port}/  (Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
