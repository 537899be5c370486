--TEST--
The three objects by program identifier in any case, working together; picture objects, equality and lifetimes
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/p.bmp", 64, 48);

$resize = new COM("PICTORA.RESIZE");
$jpeg = new COM("pictora.cjpeg");
$image = new COM("Pictora.cImage");

// cJpeg: a property that is read and written, and the encoder's result as a binary string.
$jpeg->Quality = "90";
$jpeg->comment = "made in PHP";
var_dump($jpeg->Quality, $jpeg->QUALITY(), $jpeg->Comment);
$jpeg->quality += 1;
var_dump($jpeg->Quality);

// The picture object of Pictora\LoadPicture goes into cImage, whose methods give new
// cImage objects; cJpeg encodes what the bitmap's drawing context shows.
$picture = Pictora\LoadPicture($photo);
// Objects a call returns are plain variants holding the object, as with the bridge.
var_dump(get_class($picture), $picture->Width, $picture->Type);  // Width in HIMETRIC
var_dump($image->CopyStdPicture($picture), $image->Width, $image->Height);
$w = 32;
$h = 24;
$small = $image->Resample($w, $h);
var_dump(get_class($small), $small->Width, $small->Height, $image->Greyscale()->BitCount);
var_dump($jpeg->SampleHDC($small->hdc, $small->Width, $small->Height));  // 0: sampled
$bytes = $jpeg->SaveBinary();
var_dump(substr($bytes, 0, 2) === "\xFF\xD8", getimagesizefromstring($bytes)[0]);

// Objects pass into members and compare by identity.
var_dump($resize == $resize, $resize == new COM("Pictora.Resize"), isset($resize->LoadSoucePic), isset($resize->Nope));
try {
    $copy = clone $resize;
} catch (Error $e) {
    echo get_class($e), "\n";
}
// Freed objects and objects whose holder is gone fail cleanly.
$r = new COM("Pictora.Resize");
$r->LoadSoucePic($photo);
$bytes = $r->OutputBinary(16, 0, 1);
unset($r);
var_dump(strlen($bytes) > 100, substr($bytes, 0, 3) === "\xFF\xD8\xFF");
// Without a picture: no bytes, and the component's notice in PHP's log.
$empty = new COM("Pictora.Resize");
var_dump($empty->OutputBinary(16, 0, 1));
?>
--EXPECT--
int(90)
int(90)
string(11) "made in PHP"
int(91)
string(7) "variant"
int(1693)
int(1)
bool(true)
int(64)
int(48)
string(7) "variant"
int(32)
int(24)
int(8)
int(0)
bool(true)
int(32)
bool(true)
bool(false)
bool(true)
bool(false)
Error
bool(true)
bool(true)
pictora: You must pass a non-empty byte array to this function!
NULL
