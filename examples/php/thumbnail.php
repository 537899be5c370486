<?php
// A page that turns an uploaded picture into a JPEG thumbnail, as page scripts have used
// Pictora.Resize on Windows. Serve it with PHP's own web server:
//
//   php -d extension=build/php/pictora.so -S 127.0.0.1:8000 examples/php/thumbnail.php
//
// GET shows a form; POST with the file field "picture" and an optional "width" (1 to
// 2000, default 200) answers the thumbnail, or a plain-text reason with status 400 (no
// usable upload), 413 (too large) or 422 (not a picture we read).

const MAX_UPLOAD_BYTES = 8 * 1024 * 1024;
const MAX_WIDTH = 2000;

function refuse(int $status, string $reason): never {
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    echo $reason, "\n";
    exit;
}

function show_form(): never {
    header('Content-Type: text/html; charset=utf-8');
    echo <<<HTML
    <!doctype html>
    <title>Thumbnail</title>
    <form method="post" enctype="multipart/form-data">
      <input type="file" name="picture" accept="image/*" required>
      <label>Width <input type="number" name="width" value="200" min="1" max="2000"></label>
      <button>Make thumbnail</button>
    </form>
    HTML;
    exit;
}

// The upload that arrived, or the reason it cannot be used.
function uploaded_file(): string {
    // A request over post_max_size reaches the page with no fields at all.
    if (empty($_FILES) && (int)($_SERVER['CONTENT_LENGTH'] ?? 0) > 0 && empty($_POST)) {
        refuse(413, 'The upload is too large.');
    }
    $file = $_FILES['picture'] ?? null;
    if (!is_array($file) || is_array($file['error'])) {
        refuse(400, 'Send one picture in the field "picture".');
    }
    if ($file['error'] === UPLOAD_ERR_INI_SIZE || $file['error'] === UPLOAD_ERR_FORM_SIZE
        || $file['size'] > MAX_UPLOAD_BYTES) {
        refuse(413, 'The upload is too large.');
    }
    if ($file['error'] !== UPLOAD_ERR_OK || !is_uploaded_file($file['tmp_name'])) {
        refuse(400, 'The upload did not arrive whole.');
    }
    if ($file['size'] === 0) refuse(400, 'The upload is empty.');
    return $file['tmp_name'];
}

if ($_SERVER['REQUEST_METHOD'] === 'GET') show_form();
if ($_SERVER['REQUEST_METHOD'] !== 'POST') refuse(405, 'Use GET or POST.');

$path = uploaded_file();
$width = filter_var($_POST['width'] ?? 200, FILTER_VALIDATE_INT,
                    ['options' => ['min_range' => 1, 'max_range' => MAX_WIDTH]]);
if ($width === false) refuse(400, 'The width is a whole number from 1 to ' . MAX_WIDTH . '.');

try {
    $r = new COM('Pictora.Resize');
    $r->Quality = 85;
    $r->LoadSoucePic($path);
    // $width wide, the height follows: a byte array (VT_ARRAY | VT_UI1), or 0 or null
    // with the reason in ErrorInfo().
    $jpeg = $r->OutputBinary($width, 0, 1);
    if (!is_object($jpeg)) refuse(422, 'Not a picture: ' . $r->ErrorInfo());
} catch (com_exception $e) {
    refuse(500, $e->getMessage());
}
// OutputBinary's bytes (the variant's string form) end with two zero bytes after the
// JPEG stream; send the stream.
$jpeg = rtrim((string)$jpeg, "\0");
header('Content-Type: image/jpeg');
header('Content-Length: ' . strlen($jpeg));
echo $jpeg;
