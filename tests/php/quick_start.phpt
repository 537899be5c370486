--TEST--
The README's Python quick start, redone in PHP line for line, gives the same bytes
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/photo.bmp", 320, 240);
chdir($dir);

$r = new COM("Pictora.Resize");
$r->Quality = 85;
$r->LoadSoucePic($photo);
if ($r->GetSourceInfo($w, $h) == 1) {
    echo $w, " ", $h, "\n";
}
if ($r->OutputSpic("thumb.jpg", 200, 0, 1) != 1) {
    echo $r->ErrorInfo();
}
$jpeg = $r->OutputBinary(200, 0, 1);
$r->RotateImg("turned.jpg", 90, 0xFFFFFF);
echo $r->Free(), "\n";

$php = [md5_file("thumb.jpg"), md5($jpeg), md5_file("turned.jpg")];
var_dump(substr($jpeg, 0, 2) === "\xFF\xD8", getimagesize("thumb.jpg")[0], getimagesize("turned.jpg")[1]);

$python = run_python(<<<PY
import hashlib, pictora
r = pictora.CreateObject("Pictora.Resize")
r.Quality = 85
r.LoadSoucePic("$photo")
w, h = pictora.ByRef(), pictora.ByRef()
r.GetSourceInfo(w, h)
r.OutputSpic("py_thumb.jpg", 200, 0, 1)
jpeg = r.OutputBinary(200, 0, 1)
r.RotateImg("py_turned.jpg", 90, 0xFFFFFF)
r.Free()
for data in (open("py_thumb.jpg", "rb").read(), jpeg, open("py_turned.jpg", "rb").read()):
    print(hashlib.md5(data).hexdigest())
PY);
var_dump(explode("\n", trim($python)) === $php);
?>
--EXPECT--
320 240
1
bool(true)
int(200)
int(320)
bool(true)
