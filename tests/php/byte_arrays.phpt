--TEST--
OutputBinary and SaveBinary as VT_ARRAY|VT_UI1 variants, read the Windows way and as strings; by reference into variants; skipped arguments
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/p.bmp", 90, 60);

$r = new COM("Pictora.Resize", null, CP_UTF8);
$r->Quality = 80;
$r->LoadSoucePic($photo);
$data = $r->OutputBinary(40, 0, 1);
// As pages on Windows read it: the type, the count and the bytes one by one.
var_dump(get_class($data), variant_get_type($data) == (VT_ARRAY | VT_UI1), variant_get_type($data));
$bytes = '';
foreach ($data as $i => $b) {
    if (!is_int($b) || $b < 0 || $b > 255 || $i !== strlen($bytes)) die("byte $i: " . var_export($b, true));
    $bytes .= chr($b);
}
var_dump(count($data) === strlen($bytes), substr($bytes, 0, 2) === "\xFF\xD8", substr($bytes, -2) === "\0\0");
// An element is a VT_UI1 variant; (int) gives the byte, chr() of the variant is a TypeError.
$first = $data[0];
var_dump(get_class($first), variant_get_type($first), (int)$first, (int)$data[1] === ord($bytes[1]), $data[2] == ord($bytes[2]));
try {
    chr($data[0]);
} catch (TypeError $e) {
    echo "TypeError\n";
}
// Beyond the bridge, its string form is the bytes.
var_dump((string)$data === $bytes, strlen($data) === strlen($bytes), $data instanceof Stringable);
ob_start();
echo $data;
var_dump(ob_get_clean() === $bytes);
file_put_contents("$dir/out.bin", $data);
$f = fopen("$dir/out2.bin", 'wb');
fwrite($f, $data);
fclose($f);
var_dump(file_get_contents("$dir/out.bin") === $bytes, file_get_contents("$dir/out2.bin") === $bytes);
// Elements are assigned with conversion to a byte; appending is refused.
$copy = $r->OutputBinary(40, 0, 1);
$copy[0] = "17";
var_dump((int)$copy[0], (int)$data[0]);
foreach (['$copy[] = 1' => fn() => $copy[] = 1, '$copy[0] = 256' => fn() => $copy[0] = 256] as $what => $call) {
    try {
        $call();
    } catch (com_exception $e) {
        echo "$what: ", dechex($e->getCode()), " ", $e->getMessage(), "\n";
    }
}

// cJpeg's SaveBinary the same way.
$image = new COM("Pictora.cImage");
$image->CopyStdPicture(Pictora\LoadPicture($photo));
$jpeg = new COM("Pictora.cJpeg");
$jpeg->Quality = 70;
$jpeg->SampleHDC($image->hdc, $image->Width, $image->Height);
$saved = $jpeg->SaveBinary();
$saved_bytes = '';
foreach ($saved as $b) $saved_bytes .= chr($b);
var_dump(variant_get_type($saved), count($saved) === strlen($saved_bytes));

// The same calls in Python give the same bytes.
$python = run_python(<<<PY
import hashlib, pictora
r = pictora.CreateObject("Pictora.Resize")
r.Quality = 80
r.LoadSoucePic("$photo")
print(hashlib.md5(r.OutputBinary(40, 0, 1)).hexdigest())
image = pictora.CreateObject("Pictora.cImage")
image.CopyStdPicture(pictora.LoadPicture("$photo"))
jpeg = pictora.CreateObject("Pictora.cJpeg")
jpeg.Quality = 70
jpeg.SampleHDC(image.hdc, image.Width, image.Height)
print(hashlib.md5(jpeg.SaveBinary()).hexdigest())
PY);
var_dump(explode("\n", trim($python)) === [md5($bytes), md5($saved_bytes)]);

// By reference: plain variables, and beyond the bridge, variant objects passed there.
$w = new VARIANT(0);
$h = new variant(null);
var_dump($r->GetSourceInfo($w, $h), variant_get_type($w), (int)$w, (string)$h);
$wv = 0;
$hv = null;
var_dump($r->GetSourceInfo($wv, $hv), $wv, $hv);

// A skipped optional argument: the missing-argument marker takes the default, as if left out.
$missing = new variant(DISP_E_PARAMNOTFOUND, VT_ERROR);
var_dump(variant_get_type($missing));
$r->TxtMarkHeight = 10;
var_dump($r->AddTxtMark("$dir/given.jpg", "Pictora", 0xFFFFFF, 2, 2, 100, 0xFF, 100, 45, 2),
         $r->AddTxtMark("$dir/skipped.jpg", "Pictora", 0xFFFFFF, 2, 2, $missing, 0xFF, 100, 45, 2),
         $r->AddTxtMark("$dir/other.jpg", "Pictora", 0xFFFFFF, 2, 2, 50, 0xFF, 100, 45, 2));
var_dump(md5_file("$dir/given.jpg") === md5_file("$dir/skipped.jpg"), md5_file("$dir/given.jpg") !== md5_file("$dir/other.jpg"));
// Trailing markers are left out too.
var_dump($r->RotateImg("$dir/a.jpg", 90, 0, $missing), getimagesize("$dir/a.jpg")[0]);
?>
--EXPECT--
string(7) "variant"
bool(true)
int(8209)
bool(true)
bool(true)
bool(true)
string(7) "variant"
int(17)
int(255)
bool(true)
bool(true)
TypeError
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
bool(true)
int(17)
int(255)
$copy[] = 1: 80070057 appending to variants is not supported
$copy[0] = 256: 8002000a Out of present range.
int(8209)
bool(true)
bool(true)
int(1)
int(3)
int(90)
string(2) "60"
int(1)
int(90)
int(60)
int(10)
int(1)
int(1)
int(1)
bool(true)
bool(true)
int(1)
int(60)
