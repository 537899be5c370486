<?php
// A page saved in GBK, as pages on Simplified-Chinese Windows servers usually are: the
// caption and the font name below are GBK bytes, and the object is made with code page
// 936 so that the component reads them as the characters they are. It draws the caption
// on a picture and streams the JPEG. Serve it as stream.php is served:
//
//   PICTORA_PICTURES=/srv/pictures php -d extension=build/php/pictora.so -S 127.0.0.1:8000 -t examples/php
//   http://127.0.0.1:8000/gbk_caption.php?name=photo.jpg

function refuse(int $status, string $reason): never {
    http_response_code($status);
    header('Content-Type: text/plain; charset=gbk');
    echo $reason, "\n";
    exit;
}

$folder = getenv('PICTORA_PICTURES') ?: __DIR__ . '/pictures';
$name = basename((string)($_GET['name'] ?? ''));   // a name in that folder, never a path
if ($name === '') refuse(400, 'Give name=<picture>.');

$target = tempnam(sys_get_temp_dir(), 'caption');
try {
    $r = new COM("Pictora.Resize", null, 936);
    $r->TxtMarkFont = "宋体";
    $r->TxtMarkHeight = 6;            // characters 24 pixels high
    $r->LoadSoucePic("$folder/$name");
    if ($r->AddTxtMark($target, "版权所有", 0xFFFFFF, 8, 8, 100, 0, 60, 45, 2) != 1) {
        refuse(422, $r->ErrorInfo());   // the message in GBK, as the page is
    }
    header('Content-Type: image/jpeg');
    header('Content-Length: ' . filesize($target));
    readfile($target);
} catch (com_exception $e) {
    refuse(500, $e->getMessage());
} finally {
    @unlink($target);
}
