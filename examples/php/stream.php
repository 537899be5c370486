<?php
// Streams a thumbnail as pages written for PHP's COM bridge on Windows stream one:
// OutputBinary gives a byte array (a variant of type VT_ARRAY | VT_UI1), which the page
// turns into a string byte by byte. Serve the folder with PHP's own web server, the
// pictures in PICTORA_PICTURES (default: examples/php/pictures):
//
//   PICTORA_PICTURES=/srv/pictures php -d extension=build/php/pictora.so -S 127.0.0.1:8000 -t examples/php
//   http://127.0.0.1:8000/stream.php?name=photo.jpg&w=200
//
// Status 400 for a missing name or a width outside 1 to 2000, 422 with the component's
// message when the picture cannot be read.

function refuse(int $status, string $reason): never {
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    echo $reason, "\n";
    exit;
}

$folder = getenv('PICTORA_PICTURES') ?: __DIR__ . '/pictures';
$name = basename((string)($_GET['name'] ?? ''));   // a name in that folder, never a path
$w = filter_var($_GET['w'] ?? 200, FILTER_VALIDATE_INT, ['options' => ['min_range' => 1, 'max_range' => 2000]]);
if ($name === '' || $w === false) refuse(400, 'Give name=<picture> and w=<1 to 2000>.');

try {
    $r = new COM("Pictora.Resize", null, CP_UTF8);
    $r->Quality = 85;
    $r->LoadSoucePic("$folder/$name");
    $data = $r->OutputBinary($w, 0, 1);
    if (!is_object($data) || variant_get_type($data) != (VT_ARRAY | VT_UI1)) {
        refuse(422, $r->ErrorInfo());
    }
    $bytes = '';
    foreach ($data as $b) {
        $bytes .= chr($b);
    }
    // The two zero bytes OutputBinary puts after the JPEG stream are not sent.
    $bytes = substr($bytes, 0, count($data) - 2);
} catch (com_exception $e) {
    refuse(500, $e->getMessage());
}
header('Content-Type: image/jpeg');
header('Content-Length: ' . strlen($bytes));
echo $bytes;
