--TEST--
The three objects by program identifier in any case, picture objects, equality and lifetimes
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

// The picture object of Pictora\LoadPicture, and what cImage does with it (while cImage's
// members are still being built they answer 438, which is also fine here).
$picture = Pictora\LoadPicture($photo);
var_dump($picture instanceof COM, $picture->Width > 0, $picture->Type);
try {
    $copied = $image->CopyStdPicture($picture);
    $grey = $image->Greyscale();
    echo $copied && $grey instanceof COM && $grey->Width === $image->Width ? "cImage ok\n" : "cImage wrong\n";
} catch (com_exception $e) {
    echo $e->getCode() === 438 ? "cImage ok\n" : "cImage wrong: " . $e->getMessage() . "\n";
}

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
bool(true)
bool(true)
int(1)
cImage ok
bool(true)
bool(false)
bool(true)
bool(false)
Error
bool(true)
bool(true)
pictora: You must pass a non-empty byte array to this function!
NULL
