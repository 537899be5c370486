"""The scripting surface: creation, names, arguments, coercions and failure numbers."""

import gc
import subprocess
import sys
import threading
import time

import pytest
from PIL import Image

import pictora

SOURCE_MISSING = "装载文件失败,请检查原文件的合法性!"


@pytest.mark.parametrize("progid", ["Pictora.Resize", "pictora.resize", "PICTORA.CJPEG",
                                    "Pictora.cImage", "pictora.CIMAGE"])
def test_create_by_program_identifier_in_any_case(progid):
    obj = pictora.CreateObject(progid)
    assert isinstance(obj, pictora.Object)
    assert repr(obj).lower() == f"<{progid.lower()} object>"


@pytest.mark.parametrize("progid", ["Pictora.Nothing", "", "Resize"])
def test_unknown_program_identifier_is_429(progid):
    with pytest.raises(pictora.DispatchError) as raised:
        pictora.CreateObject(progid)
    assert raised.value.number == 429
    # str() gives the component's text and, beside it, the English; .description is unchanged.
    assert raised.value.description == "ActiveX 部件不能创建对象"
    assert raised.value.explanation == pictora.explain(429)
    assert str(raised.value) == f"429:{raised.value.description} — {raised.value.explanation}"


def test_dir_lists_the_members_and_the_type_library_is_readable():
    lib = pictora.type_library()
    assert (lib["name"], lib["help"], lib["version"]) == ("Pictora", "Brindo Image Library7.0", (3, 0))
    by_progid = {i["progid"]: i for i in lib["interfaces"]}
    assert list(by_progid) == ["Pictora.Resize", "Pictora.cJpeg", "Pictora.cImage"]
    for progid, interface in by_progid.items():
        names = {m["name"] for m in interface["members"]}
        assert set(dir(pictora.CreateObject(progid))) == names
    rotate = next(m for m in by_progid["Pictora.Resize"]["members"] if m["name"] == "RotateImg")
    auto_size = rotate["params"][-1]
    assert auto_size.pop("meaning").startswith("True: the canvas is the turned picture's")
    assert auto_size == {"name": "autoSize", "type": "Boolean", "by_ref": False,
                         "optional": True, "default": True, "file_name": False}
    assert rotate["params"][0]["file_name"] is True  # TargetFile


def test_unknown_members_are_438_and_attribute_errors():
    r = pictora.CreateObject("Pictora.Resize")
    for action in (lambda: r.NoSuchThing, lambda: r.Quality, lambda: setattr(r, "Nope", 1)):
        with pytest.raises(pictora.MemberNotFoundError) as raised:
            action()
        assert isinstance(raised.value, AttributeError)
        assert isinstance(raised.value, pictora.DispatchError)
        assert raised.value.number == 438
    assert not hasattr(r, "NoSuchThing")


def test_text_watermark_with_named_shadow_arguments(make_picture, tmp_path):
    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(make_picture(240, 160, "PNG"))
    r.TxtMarkFont = "DejaVu Sans"
    r.TxtMarkHeight = 8  # 32 pixels
    target = tmp_path / "marked.jpg"
    assert r.AddTxtMark(str(target), "Pictora 水印", 0x000000, 60, 10,
                        nShadeColor=0xFFFFFF, nShadeDistance=3, nShadeBlur=2) == 1, r.ErrorInfo()
    with Image.open(target) as im:
        assert im.size == (240, 160)
        dark = sum(1 for p in im.convert("L").crop((10, 60, 230, 110)).getdata() if p < 40)
    assert dark > 300
    assert r.AddTxtMark(str(target), "x", 0, 0, 0, nTxtOpacity=101) == 0
    assert r.ErrorInfo().startswith("6:")


def test_values_python_cannot_pass_are_13():
    r = pictora.CreateObject("Pictora.Resize")
    with pytest.raises(pictora.DispatchError) as raised:
        r.LoadSoucePic([1, 2])
    assert raised.value.number == 13


def test_byref_holder():
    assert pictora.ByRef().value is None
    holder = pictora.ByRef(5)
    holder.value = "x"
    assert repr(holder) == "ByRef('x')"


class TestResize:
    def test_a_new_object(self):
        r = pictora.CreateObject("Pictora.Resize")
        assert r.ErrorInfo() == ""
        assert r.Free() == 1
        assert r.Free() == 1  # the second Free releases nothing
        assert r.CopyRight() == "Brindo Image Library7.0\r\nVersion 3.0\r\nLinux edition"
        assert r.OnStartPage(None) is None

    def test_members_and_parameter_names_in_any_case(self, make_picture):
        r = pictora.CreateObject("Pictora.Resize")
        r.loadsoucepic(filepath=make_picture(64, 48))
        w, h = pictora.ByRef(), pictora.ByRef()
        assert r.GETSOURCEINFO(height=h, WIDTH=w) == 1
        assert (w.value, h.value) == (64, 48)
        assert r.copyright().startswith("Brindo")

    def test_get_source_info_before_and_after_loading(self, make_picture, notices):
        r = pictora.CreateObject("Pictora.Resize")
        w, h = pictora.ByRef("keep"), pictora.ByRef(bytearray(b"\x01\x02"))
        assert r.GetSourceInfo(w, h) == 0
        assert r.ErrorInfo() == SOURCE_MISSING
        assert notices() == ["You must pass a non-empty byte array to this function!"]
        assert (w.value, h.value) == ("keep", b"\x01\x02")  # bytes-like in, bytes out

        assert r.LoadSoucePic(make_picture(640, 480)) is None
        assert r.GetSourceInfo(w, h) == 1
        assert (w.value, h.value) == (640, 480)
        assert type(w.value) is int
        assert r.GetSourceInfo(1, 2) == 1  # plain values are accepted, nothing written back

    def test_a_failure_followed_by_a_success_keeps_the_first_text(self, make_picture, tmp_path):
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(make_picture(40, 30))
        assert r.OutputSpic(str(tmp_path / "no" / "such" / "dir.jpg"), 20, 15, 0) == 0
        failure = r.ErrorInfo()
        assert failure.startswith("76:")
        assert r.OutputSpic(str(tmp_path / "ok.jpg"), 20, 15, 0) == 1
        assert r.ErrorInfo() == failure

    def test_loading_a_missing_file_after_a_good_one(self, make_picture, tmp_path, notices):
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(make_picture(40, 30))
        assert r.LoadSoucePic(str(tmp_path / "missing.jpg")) is None
        assert r.ErrorInfo() == ""
        # The routines report no notice for a missing file; the method names it.
        assert notices() == [f'LoadSoucePic: cannot load "{tmp_path / "missing.jpg"}": not found']
        assert r.GetSourceInfo(pictora.ByRef(), pictora.ByRef()) == 0
        assert r.ErrorInfo() == SOURCE_MISSING
        assert notices()[1:] == ["You must pass a non-empty byte array to this function!"]

    def test_output_binary_gives_bytes_none_or_zero(self, make_picture):
        r = pictora.CreateObject("Pictora.Resize")
        assert r.OutputBinary(10, 10, 0) is None
        r.LoadSoucePic(make_picture(40, 30))
        data = r.OutputBinary(w=20, h=15, lngType=0)
        assert type(data) is bytes
        assert data[:2] == b"\xff\xd8"
        assert r.OutputBinary(2**30, 2**30, 3) == 0  # overflow trapped: the 16-bit 0
        assert r.ErrorInfo().startswith("6:")

    def test_coercions_of_arguments(self, make_picture):
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(make_picture(40, 30))
        r.Quality = "90"
        r.TxtMarkItalic = 5  # any non-zero number is True
        small = r.OutputBinary("20", 15.0, 0)
        assert small == r.OutputBinary(20, 15, 0)
        assert r.OutputBinary(20.5, 14.5, 0) == r.OutputBinary(20, 14, 0)  # half to even
        assert r.OutputBinary(21.5, 15, 0) == r.OutputBinary(22, 15, 0)
        for args, number in (((2**31, 1, 0), 6), (("x", 1, 0), 13), ((b"ab", 1, 0), 13),
                             ((1, 1), 450), ((1, 1, 0, 0), 450)):
            with pytest.raises(pictora.DispatchError) as raised:
                r.OutputBinary(*args)
            assert raised.value.number == number, args
        with pytest.raises(pictora.DispatchError) as raised:
            r.OutputBinary(1, 1, 0, lngTyp=0)
        assert raised.value.number == 448

    def test_optional_parameters_take_their_defaults(self, make_picture, tmp_path):
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(make_picture(40, 30))
        assert r.RotateImg(str(tmp_path / "a.jpg"), 30, 0) == 1
        assert r.RotateImg(str(tmp_path / "b.jpg"), 30, 0, True) == 1
        assert (tmp_path / "a.jpg").read_bytes() == (tmp_path / "b.jpg").read_bytes()

    def test_a_bound_method_keeps_its_object(self, make_picture):
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(make_picture(8, 6))
        info = r.GetSourceInfo
        del r
        gc.collect()
        w = pictora.ByRef()
        assert info(w, pictora.ByRef()) == 1 and w.value == 8

    def test_the_interpreter_runs_on_while_a_picture_is_encoded(self, tmp_path):
        # Noise at this size keeps the encoder busy long enough to see the interpreter run.
        path = tmp_path / "noise.bmp"
        Image.effect_noise((2400, 1800), 60).convert("RGB").save(path)
        r = pictora.CreateObject("Pictora.Resize")
        r.LoadSoucePic(str(path))
        span, ticks = [], []

        def encode():
            span.append(time.perf_counter())
            r.OutputBinary(2400, 1800, 0)
            span.append(time.perf_counter())

        worker = threading.Thread(target=encode)
        worker.start()
        while worker.is_alive():
            ticks.append(time.perf_counter())
            time.sleep(0.001)
        worker.join()
        start, end = span
        assert end - start > 0.02
        inside = [t for t in ticks if start + 0.005 < t < end - 0.005]
        assert len(inside) >= 2  # this thread ran during the call: the lock was released

    def test_separate_objects_in_separate_threads(self, make_picture):
        paths = [make_picture(10 + i, 20 + i) for i in range(6)]
        results = {}

        def work(i):
            r = pictora.CreateObject("Pictora.Resize")
            sizes = []
            for _ in range(5):
                r.LoadSoucePic(paths[i])
                w, h = pictora.ByRef(), pictora.ByRef()
                r.GetSourceInfo(w, h)
                sizes.append((w.value, h.value, len(r.OutputBinary(16, 16, 0))))
            results[i] = sizes

        threads = [threading.Thread(target=work, args=(i,)) for i in range(len(paths))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for i, sizes in results.items():
            assert {s[:2] for s in sizes} == {(10 + i, 20 + i)}
            assert all(s[2] > 100 for s in sizes)


class TestJpeg:
    def test_properties_read_back_with_coercions(self):
        j = pictora.CreateObject("Pictora.cJpeg")
        assert j.Quality == 75 and j.comment == ""
        j.Quality = "80"
        assert j.Quality == 80
        j.quality = 60.5
        assert j.Quality == 60
        j.Quality = 61.5
        assert j.Quality == 62
        j.Quality = True  # -1: outside 1 to 100, ignored
        assert j.Quality == 62
        j.Comment = 12.5
        assert j.Comment == "12.5"
        for value, number in ((2**31, 6), (10**400, 6), ("1e10", 6), ("abc", 13), ([80], 13),
                              (b"80", 13)):
            with pytest.raises(pictora.DispatchError) as raised:
                j.Quality = value
            assert raised.value.number == number, value
        j.Quality = None  # empty is 0: outside 1 to 100, ignored
        assert j.Quality == 62

    def test_encoder_failures_reach_the_caller(self):
        j = pictora.CreateObject("Pictora.cJpeg")
        with pytest.raises(pictora.DispatchError) as raised:
            j.SetSamplingFrequencies(5, 1, 1, 1, 1, 1)
        assert (raised.value.number, raised.value.description) == (1, "Invalid Sampling Value")
        with pytest.raises(pictora.DispatchError) as raised:
            j.SetSamplingFrequencies(2, 2)
        assert raised.value.number == 450

    def test_sampling_with_defaults_and_keywords_then_bytes(self):
        j = pictora.CreateObject("Pictora.cJpeg")
        j.SetSamplingFrequencies(1, 1, 0, 0, 0, 0)
        j.SampleHDC(0, 8, 8)
        by_default = j.SaveBinary()
        j.SampleHDC(lhdc=0, LWIDTH=8, lHeight=8, lSrcLeft=0, lSrcTop=0)
        assert j.SaveBinary() == by_default
        assert type(by_default) is bytes and by_default[:2] == b"\xff\xd8"


def test_objects_still_alive_when_the_interpreter_exits():
    code = ("import pictora\n"
            "keep = [pictora.CreateObject(p) for p in ('Pictora.Resize', 'Pictora.cJpeg', 'Pictora.cImage')]\n"
            "method = keep[0].ErrorInfo\n"
            "holder = pictora.ByRef(keep[1])\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr


def test_load_picture_of_a_missing_file_is_53(tmp_path):
    with pytest.raises(pictora.DispatchError) as raised:
        pictora.LoadPicture(str(tmp_path / "missing.jpg"))
    assert raised.value.number == 53
    (tmp_path / "text.jpg").write_text("not a picture")
    with pytest.raises(pictora.DispatchError) as raised:
        pictora.LoadPicture(str(tmp_path / "text.jpg"))
    assert raised.value.number == 481


def test_load_picture_and_a_handle_used_after_its_picture_is_gone(make_picture):
    picture = pictora.LoadPicture(make_picture(96, 48, "PNG"))
    assert (picture.Width, picture.Height, picture.Type) == (2540, 1270, 1)
    assert picture.handle != 0
    assert set(dir(picture)) == {"Handle", "Width", "Height", "Type"}
    handle = picture.Handle
    del picture
    gc.collect()
    j = pictora.CreateObject("Pictora.cJpeg")
    # A stale handle fails the way the platform fails (nothing captured), nothing worse.
    assert j.SampleHDC(handle, 8, 8) in (0, 1)
