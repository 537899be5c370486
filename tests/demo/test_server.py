"""The demo server's own behaviour: form parsing, limits, paths and temporary folders.

The component is the stand-in of stub_pictora; the browser test drives the real one.
"""
import base64
import http.client
import io
import json
import os
import socket
import threading

import pytest

import form_reader
import server
from operations import BadRequest

TEXT_FILE = b"this is not a picture\n"


def multipart(fields, files=()):
    boundary = "----pictora-test-boundary"
    parts = [(f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n'
              f"{value}\r\n").encode("utf-8") for name, value in fields.items()]
    for name, file_name, data in files:
        parts.append(f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; '
                     f'filename="{file_name}"\r\nContent-Type: application/octet-stream'
                     "\r\n\r\n".encode("utf-8") + data + b"\r\n")
    return (f"multipart/form-data; boundary={boundary}",
            b"".join(parts) + f"--{boundary}--\r\n".encode("ascii"))


def temp_folders(stub, samples_dir):
    return [f for f in stub.folders if os.path.abspath(f) != os.path.abspath(samples_dir)]


# -- form parsing ----------------------------------------------------------------------

def read(content_type, body, folder, length=None):
    return form_reader.read_form(io.BytesIO(body), len(body) if length is None else length,
                                 content_type, str(folder), server.UPLOADS, server.MAX_FILE)


# Chunks of 1 and 7 bytes cut every delimiter and header somewhere; the default size reads
# the whole form at once.
@pytest.mark.parametrize("chunk", [1, 7, form_reader.CHUNK])
def test_the_form_is_streamed_into_files_of_the_folder(monkeypatch, tmp_path, chunk):
    monkeypatch.setattr(form_reader, "CHUNK", chunk)
    data = bytes(range(256)) + b"\r\n--not-the-boundary\r\n" + b"\x00" * 10 + b"\r\n-"
    fields, files = read(*multipart(
        {"operation": "crop", "strText": "水印 ©"},
        [("source", "../a.bin", data), ("mark", "", b""), ("other", "x", b"dropped")]), tmp_path)
    assert fields == {"operation": "crop", "strText": "水印 ©"}
    # An empty file input counts as no file; a file field the page has not is dropped.
    assert files == {"source": str(tmp_path / "source")}
    assert open(files["source"], "rb").read() == data
    assert os.listdir(tmp_path) == ["source"]


@pytest.mark.parametrize("content_type, body, status", [
    ("application/x-www-form-urlencoded", b"operation=crop", 415),
    ("multipart/form-data; boundary=x", b"garbage without parts", 400),
    ("multipart/form-data", b"--x\r\n", 400),  # no boundary
    (*multipart({"w": "1"}, [("w", "f", b"1")]), 400),  # the same name twice
    (*multipart({}, [("source", "big.png", b"x" * 65)]), 413),
    (*multipart({"strText": "x" * 65}), 413),
    (multipart({"w": "1"})[0], multipart({"w": "1"})[1][:-8], 400),  # no closing delimiter
    (multipart({})[0], multipart({"w": "1"})[1].replace(b'"w"\r\n', b'"w"\r\n'
                                                       b"Content-Transfer-Encoding: base64\r\n"),
     400),
    (multipart({})[0], multipart({"w": "1"})[1].replace(b"form-data; ", b"attachment; "), 400),
    (multipart({})[0], multipart({"w": "1"})[1].replace(b"1\r\n", b"\xff\r\n"), 400),
    ("multipart/form-data; boundary=x", b"--x\r\n" + b"h" * 9000, 413),  # endless headers
])
def test_bad_forms_are_refused(monkeypatch, tmp_path, content_type, body, status):
    monkeypatch.setattr(server, "MAX_FILE", 64)
    monkeypatch.setattr(form_reader, "MAX_FIELD", 64)
    with pytest.raises(BadRequest) as e:
        read(content_type, body, tmp_path)
    assert e.value.status == status


def test_a_body_shorter_than_its_length_ended_early(tmp_path):
    content_type, body = multipart({"w": "1"})
    with pytest.raises(BadRequest) as e:
        read(content_type, body, tmp_path, length=len(body) + 10)
    assert e.value.message == "the request ended early"


# -- operations on the stand-in component ---------------------------------------------

@pytest.mark.parametrize("fields, member, args, size", [
    ({"operation": "thumbnail", "lngType": "1", "w": "160", "h": "0"},
     "OutputSpic", (160.0, 0.0, 1), [160, 120]),
    ({"operation": "thumbnail", "lngType": "3", "w": "0.5", "h": "0.25"},
     "OutputSpic", (0.5, 0.25, 3), [400, 150]),
    ({"operation": "thumbnail", "lngType": "2", "w": "0", "h": "90", "form": "binary"},
     "OutputBinary", (0, 90, 2), [120, 90]),
    ({"operation": "crop", "lLeft": "100", "lTop": "50", "lWidth": "200", "lHeight": "100"},
     "CropImage", (100, 50, 200, 100), [200, 100]),
    ({"operation": "rotate", "nAngle": "90", "bgColor": "#112233", "autoSize": "1"},
     "RotateImg", (90, 0x332211, True), [600, 800]),  # colours go over as 0x00BBGGRR
    ({"operation": "rotate", "nAngle": "90", "bgColor": "#112233"},
     "RotateImg", (90, 0x332211, False), [800, 600]),
])
def test_operations_call_the_member_and_measure_the_result(demo, stub, fields, member,
                                                           args, size):
    answer = demo.run({"source_choice": "harbour", "Quality": "90", **fields}, {})
    assert answer["ok"], answer
    assert answer["original"]["size"] == [800, 600]
    assert answer["result"]["size"] == size
    made = [(m, a) for m, a in stub.calls if m == member]
    assert len(made) == 1
    called = made[0][1] if member == "OutputBinary" else made[0][1][1:]
    assert called == args
    assert ("Quality", (90,)) in stub.calls
    assert answer["script"][0] == 'r = pictora.CreateObject("Pictora.Resize")'
    assert answer["script"][-1].startswith(f"r.{member}(")
    assert answer["php"][0] == '$r = new COM("Pictora.Resize");'
    assert answer["php"][1] == "$r->Quality = 90;"
    assert answer["php"][-1].startswith(f"$r->{member}(") and answer["php"][-1].endswith(");")


def test_a_failing_method_shows_the_components_message(demo, stub, samples_dir):
    answer = demo.run({"operation": "thumbnail", "source_choice": "upload", "w": "100"},
                      {"source": TEXT_FILE})
    assert answer == {**answer, "ok": False, "message": "装载文件失败,请检查原文件的合法性---!",
                      "explanation": "No source picture (appended)."}
    assert answer["original"]["size"] is None
    assert "result" not in answer


def test_a_dispatch_error_shows_its_number_and_description(demo, stub):
    stub.watermark_error = stub.DispatchError(5, "无效的过程调用或参数")
    answer = demo.run({"operation": "text", "source_choice": "tower", "strText": "hi"}, {})
    assert not answer["ok"] and answer["message"] == "5:无效的过程调用或参数"


def test_the_pipeline_operation_and_other_formats(demo, stub):
    answer = demo.run({"operation": "pipeline", "source_choice": "harbour", "format": "webp",
                       "Quality": "70", "width": "200", "line": "Hello"}, {})
    assert answer["ok"] and answer["result"]["type"] == "image/webp"
    assert answer["result"]["size"][0] == 200
    members = [m for m, _ in stub.calls if m == "open" or m.startswith("Image.")]
    assert members == ["open", "open", "Image.thumbnail", "Image.text", "Image.overlay",
                       "Image.tobytes"]
    assert ("Image.tobytes", ("webp", 70)) in stub.calls
    overlay = dict(next(a for m, a in stub.calls if m == "Image.overlay")[1])
    assert overlay == {"width": 0.15, "anchor": "top-right", "margin": 16}
    assert answer["script"][-1] == "data = img.tobytes('webp', quality=70)"
    assert answer["php"][-1] == "$data = $img->toBytes('webp', quality: 70);"
    # A component operation's JPEG is encoded again; PNG takes no quality.
    stub.calls.clear()
    answer = demo.run({"operation": "thumbnail", "source_choice": "harbour", "format": "png",
                       "w": "100"}, {})
    assert answer["ok"] and answer["result"]["type"] == "image/png"
    assert ("Image.tobytes", ("png", None)) in stub.calls
    assert answer["script"][-1] == "data = pictora.open(jpeg).tobytes('png')"
    assert answer["php"][-1] == "$data = Pictora\\Image::fromBytes($jpeg)->toBytes('png');"
    with pytest.raises(server.BadRequest):
        demo.run({"operation": "pipeline", "source_choice": "harbour", "format": "gif"}, {})


def test_watermarks_get_their_pictures_and_colour_orders(demo, stub, samples_dir):
    answer = demo.run({"operation": "image", "source_choice": "harbour", "mark_choice": "logo",
                       "mask_choice": "upload", "lTop": "5", "lLeft": "7",
                       "TransColor": "#112233", "nOpacity": "50"}, {"mask": b"BM mask"})
    assert answer["ok"], answer
    (member, args), = [c for c in stub.calls if c[0] == "AddImgMark"]
    assert args[1:5] == (5, 7, 0x112233, 50)  # key colours go over as 0x00RRGGBB
    assert os.path.basename(args[5]) == "mask"
    loaded = [a[0] for m, a in stub.calls if m == "LoadImgMarkPic"]
    assert loaded == [os.path.join(samples_dir, "logo.bmp")]
    answer = demo.run({"operation": "text", "source_choice": "harbour", "strText": "水印",
                       "TextColor": "#ff0000", "TxtMarkFont": "DejaVu Sans"}, {})
    assert answer["ok"] and ("TxtMarkFont", ("DejaVu Sans",)) in stub.calls
    (member, args), = [c for c in stub.calls if c[0] == "AddTxtMark"]
    assert args[1:3] == ("水印", 0x0000FF)


def test_the_cimage_operation_makes_each_copy_from_the_last(demo, stub):
    answer = demo.run({"operation": "bitmap", "source_choice": "harbour", "Greyscale": "1",
                       "mirror": "top-bottom", "Degrees": "90", "lWidth": "120",
                       "Quality": "80"}, {})
    assert answer["ok"], answer
    steps = [c for c in stub.calls if c[0] in ("CopyStdPicture", "Greyscale", "Mirror",
                                                 "Rotate", "Resample", "SampleHDC")]
    w, h = answer["original"]["size"]
    assert steps == [("CopyStdPicture", (24,)), ("Greyscale", ()), ("Mirror", (True,)),
                     ("Rotate", (90,)), ("Resample", (120, round(120 * w / h))),
                     ("SampleHDC", (120, round(120 * w / h)))]
    assert answer["result"]["size"] == [120, round(120 * w / h)]
    assert answer["script"][0].startswith("picture = pictora.LoadPicture('harbour.")
    assert "img = img.Rotate(90)" in answer["script"] and "j.Quality = 80" in answer["script"]
    assert answer["php"][0].startswith("$picture = Pictora\\LoadPicture('harbour.")
    assert "$img = $img->Rotate(90);" in answer["php"] and "$j->Quality = 80;" in answer["php"]
    plain = demo.run({"operation": "bitmap", "source_choice": "upload"}, {"source": TEXT_FILE})
    assert not plain["ok"] and plain["message"] == "481:无效图片"


@pytest.mark.parametrize("rect, outside", [
    ((100, 50, 200, 100), None),  # inside the 800 x 600 picture: nothing to say
    ((700, 500, 200, 200), "75%"),
    ((-50, 0, 100, 100), "50%"),
    ((900, 0, 50, 50), "all"),
])
def test_a_crop_past_the_picture_says_what_fills_the_outside(demo, stub, rect, outside):
    left, top, width, height = rect
    answer = demo.run({"operation": "crop", "source_choice": "harbour", "lLeft": str(left),
                       "lTop": str(top), "lWidth": str(width), "lHeight": str(height)}, {})
    assert answer["ok"], answer
    if outside is None:
        assert answer["notes"] == []
    else:
        (note,) = answer["notes"]
        assert f"so {outside} of the result lies outside it" in note
        assert "colour-spectrum picture" in note and f"stretched to {width} × {height}" in note


def test_the_blur_operation_shows_both_bitmaps(demo, stub):
    answer = demo.run({"operation": "blur", "source_choice": "harbour", "BlurValue": "3",
                       "crMask": "#102030"}, {})
    assert answer["ok"], answer
    (_, blur), (_, mask) = [c for c in stub.calls if c[0] in ("Test2", "DebugInfo")]
    assert blur[2:] == (0, 0, 3) and mask[2:] == (0x102030, 0, 3)  # crMask as 0x00RRGGBB
    assert answer["result"]["type"] == "image/bmp" and answer["result"]["size"] == [800, 600]
    (picture,) = answer["pictures"]
    assert picture["type"] == "image/bmp"
    assert base64.b64decode(picture["data"]).startswith(b"BM")
    assert answer["script"][-2:] == ["r.Test2('harbour.png', 'blurred.bmp', 0, 0, 3)",
                                     "r.DebugInfo('harbour.png', 'mask.bmp', 0x102030, 0, 3)"]
    assert "7 × 7 pixels" in answer["notes"][0]
    failed = demo.run({"operation": "blur", "source_choice": "upload"}, {"source": TEXT_FILE})
    assert not failed["ok"] and failed["message"] == "91:对象变量或 With 块变量未设置"


@pytest.mark.parametrize("sample, expected", [
    # characters a fifteenth of the smaller side (4 px a TxtMarkHeight step), bottom-left
    ("harbour", (10, 526, 24)),   # 800 x 600: em 40, margin 24, lTop 600 - 24 - 50
    ("tower", (8, 581, 19)),      # 480 x 640: em 32, margin 19, lTop 640 - 19 - 40
])
def test_text_watermark_defaults_follow_the_picture(demo, stub, sample, expected):
    answer = demo.run({"operation": "text", "source_choice": sample, "strText": "x"}, {})
    assert answer["ok"], answer
    height = next(a[0] for m, a in stub.calls if m == "TxtMarkHeight")
    (_, args), = [c for c in stub.calls if c[0] == "AddTxtMark"]
    assert (height, args[3], args[4]) == expected
    stub.calls.clear()
    demo.run({"operation": "text", "source_choice": sample, "strText": "x", "lTop": "5",
              "lLeft": "6", "TxtMarkHeight": "7"}, {})
    (_, args), = [c for c in stub.calls if c[0] == "AddTxtMark"]
    assert args[3:5] == (5, 6) and ("TxtMarkHeight", (7,)) in stub.calls


def test_bundled_marks_are_scaled_to_the_picture_and_uploads_are_not(demo, stub, samples_dir):
    assert demo.run({"operation": "image", "source_choice": "tower", "mark_choice": "logo",
                     "mask_choice": "logo-mask"}, {})["ok"]
    (_, args), = [c for c in stub.calls if c[0] == "AddImgMark"]
    loaded = next(a[0] for m, a in stub.calls if m == "LoadImgMarkPic")
    assert os.path.basename(loaded) == "logo-120.bmp"  # a quarter of the 480-pixel width
    assert os.path.basename(args[5]) == "logo-mask-120.bmp"
    with open(loaded, "rb") as f:
        assert stub.picture_size(f.read()) == (120, 48)
    stub.calls.clear()
    assert demo.run({"operation": "png", "source_choice": "harbour", "png_choice": "badge"},
                    {})["ok"]
    (_, args), = [c for c in stub.calls if c[0] == "AddImgMarkByPng"]
    assert os.path.basename(args[1]) == "badge-120.png"  # a fifth of the smaller side
    stub.calls.clear()
    demo.run({"operation": "image", "source_choice": "tower", "mark_choice": "upload"},
             {"mark": b"BM uploaded"})
    assert os.path.basename(next(a[0] for m, a in stub.calls if m == "LoadImgMarkPic")) == "mark"


def test_a_preview_is_the_picture_as_the_component_reads_it(demo, stub):
    answer = demo.run({"operation": "preview", "source_choice": "tower"}, {})
    assert answer["ok"] and answer["result"]["size"] == [480, 640]
    (_, args), = [c for c in stub.calls if c[0] == "OutputSpic"]
    assert args[1:] == (0, 640, 2)


@pytest.mark.parametrize("fields, uploads", [
    ({"operation": "thumbnail", "w": "100"}, {}),  # success
    ({"operation": "thumbnail", "w": "100", "source_choice": "upload"},
     {"source": TEXT_FILE}),  # the method returns 0
    ({"operation": "png", "png_choice": "upload"}, {"png": b"x"}),  # a DispatchError
    ({"operation": "image", "mark_choice": "upload"}, {}),  # refused: no file given
    ({"operation": "crop", "lWidth": "4000", "lHeight": "4000"}, {}),  # refused: too big
])
def test_each_request_works_in_a_private_folder_that_is_removed(demo, stub, samples_dir,
                                                                monkeypatch, fields, uploads):
    stub.watermark_error = stub.DispatchError(5, "无效的过程调用或参数")  # only png's row calls one
    made = []
    real_mkdtemp = server.tempfile.mkdtemp
    monkeypatch.setattr(server.tempfile, "mkdtemp",
                        lambda **kw: made.append(real_mkdtemp(**kw)) or made[-1])
    try:
        demo.run({"source_choice": "harbour", **fields}, uploads)
    except BadRequest:
        pass
    assert len(made) == 1 and not os.path.exists(made[0])
    for folder in temp_folders(stub, samples_dir):  # every path handed over lay in it
        assert folder == made[0] and stub.folders[folder] == 0o700


def test_a_visitors_file_name_never_becomes_a_path(demo, stub, samples_dir, tmp_path):
    png = open(os.path.join(samples_dir, "harbour.png"), "rb").read()
    name = os.path.join(str(tmp_path), "planted.png")
    work = tmp_path / "work"
    work.mkdir()
    fields, files = read(*multipart(
        {"operation": "crop", "source_choice": "upload", "lWidth": "10", "lHeight": "10"},
        [("source", name, png)]), work)
    assert demo.run(fields, files, str(work))["ok"]
    loaded = [a[0] for m, a in stub.calls if m == "LoadSoucePic"]
    assert {os.path.basename(p) for p in loaded} <= {"source", "result.jpg"}
    assert not os.path.exists(name)


@pytest.mark.parametrize("fields, status", [
    ({"operation": "format_disk"}, 400),
    ({"operation": "crop", "source_choice": "../demo/server.py", "lWidth": "1",
      "lHeight": "1"}, 400),
    ({"operation": "crop", "source_choice": "logo", "lWidth": "1", "lHeight": "1"}, 400),
    ({"operation": "crop", "lWidth": "0", "lHeight": "10"}, 400),
    ({"operation": "crop", "lWidth": "1e3", "lHeight": "10"}, 400),
    ({"operation": "thumbnail", "w": "nan"}, 400),
    ({"operation": "thumbnail", "lngType": "3", "w": "20", "h": "20"}, 413),
    ({"operation": "thumbnail", "lngType": "0", "w": "3500", "h": "4000"}, 413),
    ({"operation": "rotate", "nAngle": "99999"}, 400),
    ({"operation": "text", "strText": ""}, 400),
    ({"operation": "rotate", "bgColor": "red"}, 400),
    ({"operation": "crop", "Quality": "0", "lWidth": "1", "lHeight": "1"}, 400),
])
def test_parameters_are_checked_before_the_component_runs(demo, stub, fields, status):
    with pytest.raises(BadRequest) as e:
        demo.run({"source_choice": "harbour", **fields}, {})
    assert e.value.status == status
    assert not [m for m, _ in stub.calls if m not in ("LoadSoucePic", "GetSourceInfo")]


# -- over HTTP -------------------------------------------------------------------------

@pytest.fixture
def live(stub, samples_dir):
    httpd = server.serve(stub, 0, samples_dir)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield httpd.server_address[1]
    httpd.shutdown()
    httpd.server_close()


def request(port, method, path, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request(method, path, body=body, headers=headers or {})
    response = conn.getresponse()
    data = response.read()
    conn.close()
    return response, data


def test_pages_and_samples_come_from_fixed_lists(live):
    response, page = request(live, "GET", "/")
    assert response.status == 200 and b"<title>Pictora demo</title>" in page
    assert "default-src 'self'" in response.getheader("Content-Security-Policy")
    response, data = request(live, "GET", "/samples/harbour")
    assert response.status == 200 and response.getheader("Content-Type") == "image/png"
    assert data.startswith(b"\x89PNG")
    for path in ("/samples/../server.py", "/samples/..%2Fserver.py", "/samples/harbour.png",
                 "/server.py", "/static/app.js/../../server.py"):
        assert request(live, "GET", path)[0].status == 404, path
    response, data = request(live, "GET", "/api/info")
    info = json.loads(data)
    assert [s["name"] for s in info["samples"]] == ["harbour", "tower", "logo", "logo-mask",
                                                    "badge"]
    assert info["samples"][0]["size"] == [800, 600]


def test_run_over_http(live):
    content_type, body = multipart({"operation": "crop", "source_choice": "tower",
                                    "lWidth": "48", "lHeight": "64"})
    response, data = request(live, "POST", "/api/run", body, {"Content-Type": content_type})
    answer = json.loads(data)
    assert response.status == 200 and answer["ok"] and answer["result"]["size"] == [48, 64]
    response, data = request(live, "POST", "/api/run", b"operation=crop",
                             {"Content-Type": "application/x-www-form-urlencoded"})
    assert response.status == 415 and not json.loads(data)["ok"]


def test_oversized_requests_are_refused_before_their_body_is_read(live):
    with socket.create_connection(("127.0.0.1", live), timeout=10) as s:
        s.sendall(b"POST /api/run HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                  b"boundary=b\r\nContent-Length: %d\r\n\r\n" % (server.MAX_BODY + 1))
        reply = s.recv(65536)  # answered at once, though no byte of the body was sent
    assert reply.startswith(b"HTTP/1.0 413")
    with socket.create_connection(("127.0.0.1", live), timeout=10) as s:
        s.sendall(b"POST /api/run HTTP/1.0\r\nContent-Type: multipart/form-data\r\n\r\n")
        assert s.recv(65536).startswith(b"HTTP/1.0 411")


def test_a_client_that_stops_sending_is_answered_408(stub, samples_dir, monkeypatch):
    made = []
    real_mkdtemp = server.tempfile.mkdtemp
    monkeypatch.setattr(server.tempfile, "mkdtemp",
                        lambda **kw: made.append(real_mkdtemp(**kw)) or made[-1])
    httpd = server.serve(stub, 0, samples_dir, timeout=0.5)
    stub.calls.clear()  # those of the start
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    content_type, body = multipart({"operation": "crop", "source_choice": "upload"},
                                   [("source", "a.png", b"x" * 5000)])
    try:
        with socket.create_connection(("127.0.0.1", httpd.server_address[1]), timeout=10) as s:
            s.sendall(b"POST /api/run HTTP/1.0\r\nContent-Type: " + content_type.encode() +
                      b"\r\nContent-Length: %d\r\n\r\n" % len(body) + body[:3000])
            reply = b""
            while chunk := s.recv(65536):
                reply += chunk
        assert reply.startswith(b"HTTP/1.0 408"), reply
        assert b"did not arrive within 0.5 seconds" in reply
    finally:
        httpd.shutdown()
        httpd.server_close()
    # The part of the upload that arrived went with the request's folder.
    assert len(made) == 1 and not os.path.exists(made[0])
    assert not [c for c in stub.calls if c[0] == "LoadSoucePic"]


def test_requests_beyond_the_bound_wait_in_the_backlog(stub, samples_dir):
    # One request in flight, which stalls: the next is not read until that one is answered.
    httpd = server.serve(stub, 0, samples_dir, in_flight=1, timeout=1.0)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    port = httpd.server_address[1]
    content_type, body = multipart({"operation": "crop", "source_choice": "tower",
                                    "lWidth": "8", "lHeight": "8"})
    head = (b"POST /api/run HTTP/1.0\r\nContent-Type: " + content_type.encode() +
            b"\r\nContent-Length: %d\r\n\r\n" % len(body))
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as stalled, \
                socket.create_connection(("127.0.0.1", port), timeout=10) as waiting:
            stalled.sendall(head + body[:10])
            waiting.sendall(head + body)
            waiting.settimeout(0.4)
            with pytest.raises(TimeoutError):
                waiting.recv(65536)  # still in the backlog
            waiting.settimeout(10)
            assert stalled.recv(65536).startswith(b"HTTP/1.0 408")
            reply = b""
            while chunk := waiting.recv(65536):
                reply += chunk
        assert reply.startswith(b"HTTP/1.0 200"), reply
        assert json.loads(reply.split(b"\r\n\r\n", 1)[1])["result"]["size"] == [8, 8]
    finally:
        httpd.shutdown()
        httpd.server_close()


# -- a crowd of visitors, on the real component -----------------------------------------

def test_the_limits_are_lowered_to_what_the_page_accepts(demo, stub):
    assert stub.limits == {"max_pixels": server.operations.MAX_PIXELS,
                           "max_bitmap_bytes": server.MAX_BITMAP_BYTES}


def test_64_visitors_at_once_are_all_answered(samples_dir):
    pictora = pytest.importorskip("pictora", reason="the pictora package is not built")
    httpd = server.serve(pictora, 0, samples_dir, workers=4)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    port = httpd.server_address[1]
    content_type, body = multipart({"operation": "thumbnail", "source_choice": "harbour",
                                    "lngType": "1", "w": "160", "h": "0"})
    start = threading.Barrier(64)
    answers = [None] * 64

    def visit(i):
        start.wait()  # every connection arrives together
        try:
            response, data = request(port, "POST", "/api/run", body,
                                     {"Content-Type": content_type})
            answers[i] = (response.status, json.loads(data))
        except OSError as e:  # a reset connection
            answers[i] = (None, repr(e))

    visitors = [threading.Thread(target=visit, args=(i,)) for i in range(64)]
    for v in visitors:
        v.start()
    for v in visitors:
        v.join(60)
    httpd.shutdown()
    httpd.server_close()
    pictora.set_limits(max_pixels=256_000_000, max_bitmap_bytes=1 << 30)
    assert all(a is not None and a[0] == 200 and a[1]["ok"] for a in answers), answers
    assert {tuple(a[1]["result"]["size"]) for a in answers} == {(160, 120)}
    assert len({a[1]["result"]["jpeg"] for a in answers}) == 1  # the same bytes for all
