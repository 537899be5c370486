--TEST--
Pages saved in GBK, Big5 and UTF-8 draw the same characters into the same JPEG; strings, failures and file names go through the object's code page
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
ini_set('error_log', "$dir/log");  // the component's notices, not part of this test
$photo = make_bmp("$dir/p.bmp", 160, 60);

// The same page three times, each file saved in its own encoding as it would be on a
// Windows server of that language; the caption and font name are bytes of that encoding.
$page = <<<'PHP'
<?php
[$_, $photo, $target] = $argv;
$r = new COM("Pictora.Resize", null, CODE_PAGE);
$r->LoadSoucePic($photo);
$r->TxtMarkFont = "FONT";
$r->TxtMarkHeight = 8;
echo $r->AddTxtMark($target, "CAPTION", 0xFFFFFF, 4, 4), " ", $r->ErrorInfo();
PHP;
$pages = [
    'GBK' => ['936', 'GBK', '宋体', '版权所有'],
    'Big5' => ['950', 'BIG5', 'SimSun', '版權所有'],
    'UTF-8 (for GBK)' => ['CP_UTF8', 'UTF-8', '宋体', '版权所有'],
    'UTF-8 (for Big5)' => ['CP_UTF8', 'UTF-8', 'SimSun', '版權所有'],
];
$hashes = [];
foreach ($pages as $name => [$code_page, $encoding, $font, $caption]) {
    $source = strtr($page, ['CODE_PAGE' => $code_page, 'FONT' => $font, 'CAPTION' => $caption]);
    $file = "$dir/page-" . md5($name) . ".php";
    file_put_contents($file, iconv('UTF-8', $encoding, $source));
    $target = "$file.jpg";
    [$p, $pipes] = start_php([$file, $photo, $target]);
    echo $name, ": ", stream_get_contents($pipes[1]), stream_get_contents($pipes[2]), "\n";
    proc_close($p);
    $hashes[$name] = md5_file($target);
}
var_dump($hashes['GBK'] === $hashes['UTF-8 (for GBK)'], $hashes['Big5'] === $hashes['UTF-8 (for Big5)'],
         $hashes['GBK'] !== $hashes['Big5']);
// Nothing but the text drawn makes the pictures differ: no text at all differs from both.
$plain = new COM("Pictora.Resize", null, CP_UTF8);
$plain->LoadSoucePic($photo);
$plain->OutputSpic("$dir/plain.jpg", 160, 60, 0);
var_dump(md5_file("$dir/plain.jpg") !== $hashes['GBK']);

// Bytes that are not GBK: a warning and an empty string, as the bridge sends them; in
// UTF-8 they become U+FFFD without a warning.
$gbk = new COM("Pictora.Resize", null, 936);
$jpeg = new COM("Pictora.cJpeg", null, 936);
$jpeg->Comment = "\x81\x20";
var_dump($jpeg->Comment);
$utf8 = new COM("Pictora.cJpeg", null, CP_UTF8);
$utf8->Comment = "a\xFFb";
var_dump(bin2hex($utf8->Comment));
// Characters the page cannot show come back as "?"; those it can, in its own bytes.
$western = new COM("Pictora.Resize", null, 1252);
$western->LoadSoucePic($photo);
$western->OutputSpic("", 10, 10, 0);
$cafe = new COM("Pictora.cJpeg", null, 1252);
$cafe->Comment = "caf\xE9";
var_dump($western->ErrorInfo(), bin2hex($cafe->Comment));

// Failure descriptions and method results come back in the page's code page, from the
// objects a call returns too (they inherit it).
$gbk->LoadSoucePic($photo);
$gbk->OutputSpic("", 10, 10, 0);
var_dump(iconv('GBK', 'UTF-8', $gbk->ErrorInfo()));
$image = new COM("Pictora.cImage", null, 936);
$image->CopyStdPicture(Pictora\LoadPicture($photo));
try {
    $image->Greyscale()->CopyStdPicture(null);
} catch (com_exception $e) {
    var_dump(iconv('GBK', 'UTF-8', $e->getMessage()));
}

// File names take the same way: a GBK page opens 图片/a.bmp stored under its UTF-8 name.
mkdir("$dir/图片");
make_bmp("$dir/图片/a.bmp", 12, 7);
var_dump($gbk->LoadSoucePic(iconv('UTF-8', 'GBK', "$dir/图片/a.bmp")), $gbk->GetSourceInfo($w12, $h7), $w12, $h7);
var_dump($gbk->OutputSpic(iconv('UTF-8', 'GBK', "$dir/图片/小.jpg"), 6, 0, 1), file_exists("$dir/图片/小.jpg"));
unlink("$dir/图片/a.bmp");
unlink("$dir/图片/小.jpg");
rmdir("$dir/图片");

// Every page converts both ways: text in that page survives the trip through the component.
$samples = [936 => ['GBK', '版权'], 54936 => ['GB18030', '版权😀'], 950 => ['BIG5', '版權'], 932 => ['CP932', '画像'],
            949 => ['CP949', '사진'], 874 => ['CP874', 'ภาพ'], 1250 => ['CP1250', 'Łódź'], 1251 => ['CP1251', 'Фото'],
            1252 => ['CP1252', 'café'], 1253 => ['CP1253', 'Φώτο'], 1254 => ['CP1254', 'Işık'], 1255 => ['CP1255', 'תמונה'],
            1256 => ['CP1256', 'صورة'], 1257 => ['CP1257', 'Rīga'], 1258 => ['CP1258', 'Đà'], 20127 => ['ASCII', 'photo'],
            20866 => ['KOI8-R', 'Фото'], 21866 => ['KOI8-U', 'Фото'], 28591 => ['ISO-8859-1', 'café'],
            28592 => ['ISO-8859-2', 'Łódź'], 28593 => ['ISO-8859-3', 'ġar'], 28594 => ['ISO-8859-4', 'Rīga'],
            28595 => ['ISO-8859-5', 'Фото'], 28596 => ['ISO-8859-6', 'صورة'], 28597 => ['ISO-8859-7', 'Φώτο'],
            28598 => ['ISO-8859-8', 'תמונה'], 28599 => ['ISO-8859-9', 'Işık'], 28603 => ['ISO-8859-13', 'Rīga'],
            28605 => ['ISO-8859-15', '€uro'], 51932 => ['EUC-JP', '画像'], 65001 => ['UTF-8', '版权😀']];
$lost = [];
foreach ($samples as $cp => [$encoding, $text]) {
    $bytes = iconv('UTF-8', $encoding, $text);
    $j = new COM("Pictora.cJpeg", null, $cp);
    $j->Comment = $bytes;
    if ($j->Comment !== $bytes || ($cp !== 65001 && $bytes === $text && $cp !== 20127)) $lost[] = $cp;
}
var_dump(count($samples), $lost);

// CP_ACP, CP_OEMCP and CP_THREAD_ACP stand for com.code_page (UTF-8 unless set); an
// unknown page is refused there too.
foreach ([CP_ACP, CP_OEMCP, CP_THREAD_ACP] as $cp) {
    $j = new COM("Pictora.cJpeg", null, $cp);
    $j->Comment = "版权";
    echo bin2hex($j->Comment), " ";
}
var_dump(ini_set('com.code_page', '936'), ini_set('com.code_page', '12345'), ini_get('com.code_page'));
$j = new COM("Pictora.cJpeg");
$j->Comment = iconv('UTF-8', 'GBK', "版权");
var_dump(bin2hex($j->Comment), bin2hex(iconv('UTF-8', 'GBK', "版权")));
try {
    new VARIANT("x", VT_BSTR, 42);
} catch (com_exception $e) {
    echo dechex($e->getCode()), " ", $e->getMessage(), "\n";
}
?>
--EXPECTF--
GBK: 1 
Big5: 1 
UTF-8 (for GBK): 1 
UTF-8 (for Big5): 1 
bool(true)
bool(true)
bool(true)
bool(true)

Warning: %ACould not convert string to unicode: `No mapping for the Unicode character exists in the target multi-byte code page.' in %s on line %d
string(0) ""
string(10) "61efbfbd62"
string(12) "52:?????????"
string(8) "636166e9"
string(30) "52:文件名或文件号错误"
string(78) "Source: Pictora.cImage
Description: 91:对象变量或 With 块变量未设置"
NULL
int(1)
int(12)
int(7)
int(1)
bool(true)
int(31)
array(0) {
}
e78988e69d83 e78988e69d83 e78988e69d83 string(0) ""
bool(false)
string(3) "936"
string(8) "b0e6c8a8"
string(8) "b0e6c8a8"
80070057 Could not create variant - invalid codepage!
