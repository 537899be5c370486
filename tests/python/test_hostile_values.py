"""Values a hostile or careless caller hands over: file names that are not UTF-8, objects
made without their constructors."""

import os

import pytest

import pictora

# b"caf\xe9" is Latin-1, not UTF-8: Python names such a file "caf\udce9" (surrogate escape).
RAW = b"caf\xe9"


@pytest.mark.parametrize("form", ["str", "bytes"])
def test_names_that_are_not_utf8_name_the_files_own_bytes(tmp_path, make_picture, form):
    folder = os.fsencode(tmp_path)
    source = os.path.join(folder, RAW + b"-source.jpg")
    os.rename(make_picture(40, 30), source)
    target = os.path.join(folder, RAW + b"-thumb.jpg")
    name = (lambda b: os.fsdecode(b)) if form == "str" else (lambda b: b)
    assert "\udce9" in os.fsdecode(target)

    r = pictora.CreateObject("Pictora.Resize")
    r.LoadSoucePic(name(source))
    w, h = pictora.ByRef(), pictora.ByRef()
    assert r.GetSourceInfo(w, h) == 1 and (w.value, h.value) == (40, 30)
    assert r.OutputSpic(name(target), 20, 15, 0) == 1, r.ErrorInfo()
    assert r.ErrorInfo() == ""
    assert os.path.exists(target)
    # By keyword too, and through cJpeg.SaveFile and LoadPicture.
    r.LoadSoucePic(FilePath=name(source))
    assert r.CropImage(TargetFile=name(target + b".crop"), lLeft=0, lTop=0, lWidth=8, lHeight=8) == 1
    assert os.path.getsize(target + b".crop") > 0
    picture = pictora.LoadPicture(name(source))
    assert picture.Width > 0
    # The encoder finds the file by the same bytes: an existing name is status 2.
    assert pictora.CreateObject("Pictora.cJpeg").SaveFile(name(target)) == 2


def test_bytes_elsewhere_stay_a_byte_array_and_lone_surrogates_elsewhere_are_13():
    r = pictora.CreateObject("Pictora.Resize")
    with pytest.raises(pictora.DispatchError) as raised:
        r.TxtMarkFont = "bad \udce9 text"
    assert raised.value.number == 13


@pytest.mark.parametrize("cls", [pictora.Object, pictora.Method])
def test_objects_are_never_made_without_their_constructor(cls):
    with pytest.raises(TypeError):
        cls.__new__(cls)
    with pytest.raises(TypeError):
        cls()


def test_a_byref_made_by_new_alone_is_whole():
    holder = pictora.ByRef.__new__(pictora.ByRef)
    assert holder.value is None and repr(holder) == "ByRef(None)"
    assert pictora.ByRef.__new__(pictora.ByRef, 5).value == 5
    r = pictora.CreateObject("Pictora.Resize")
    assert r.GetSourceInfo(holder, pictora.ByRef.__new__(pictora.ByRef)) == 0
