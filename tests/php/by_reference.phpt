--TEST--
By-reference parameters are written back into plain variables; literals may be passed too
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$r = new COM("Pictora.Resize");
$r->LoadSoucePic(make_bmp("$dir/a.bmp", 33, 17));

// Undefined, typed and array-element variables are all filled in.
var_dump($r->GetSourceInfo($w, $h), $w, $h);
$sizes = ['w' => 'old', 'h' => 1.5];
$r->getsourceinfo($sizes['w'], $sizes['h']);
var_dump($sizes);
class Holder { public int $w = 0; public mixed $h = null; }
$o = new Holder;
$r->GetSourceInfo($o->w, $o->h);
var_dump($o->w, $o->h);

// A by-reference parameter given a value: nothing to write back, the call still runs.
var_dump($r->GetSourceInfo(0, 0));

// By-value parameters leave the caller's variable alone.
$path = "$dir/t.jpg";
$width = "40";
var_dump($r->OutputSpic($path, $width, 0, 1), $width, getimagesize($path)[0]);

// Left-out optional parameters take their defaults (autoSize: True).
var_dump($r->RotateImg("$dir/r.jpg", 90, 0), getimagesize("$dir/r.jpg")[0]);

// Named arguments by the type library's parameter names, in any order; optional ones left
// out before a named one take their defaults, and by-reference ones still write back.
var_dump($r->RotateImg(bgColor: 0, nAngle: 90, TargetFile: "$dir/n.jpg"), getimagesize("$dir/n.jpg")[0]);
$image = new COM("Pictora.cImage");
$image->CopyStdPicture(Pictora\LoadPicture("$dir/a.bmp"));
$part = new COM("Pictora.cImage");
$cw = 20;
$ch = 10;
$top = 5;
var_dump($part->CopyHDC($image->hdc, $cw, $ch, lSrcTop: $top), $part->Width, $part->Height);
?>
--EXPECT--
int(1)
int(33)
int(17)
array(2) {
  ["w"]=>
  int(33)
  ["h"]=>
  int(17)
}
int(33)
int(17)
int(1)
int(1)
string(2) "40"
int(40)
int(1)
int(17)
int(1)
int(17)
bool(true)
int(20)
int(10)
