<?php
// examples/php/thumbnail.php written with PHP's GD (php8.2-gd), for
// bench/php_servers_load.sh: the same upload field and width, a JPEG of the same size and
// quality (85), 422 for an upload that is no picture.
function refuse(int $status, string $reason): never {
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    echo $reason, "\n";
    exit;
}
$file = $_FILES['picture'] ?? null;
if (!is_array($file) || $file['error'] !== UPLOAD_ERR_OK) refuse(400, 'Send one picture in the field "picture".');
$width = filter_var($_POST['width'] ?? 200, FILTER_VALIDATE_INT, ['options' => ['min_range' => 1, 'max_range' => 2000]]);
if ($width === false) refuse(400, 'The width is a whole number from 1 to 2000.');
$source = @imagecreatefromjpeg($file['tmp_name']);
if ($source === false) refuse(422, 'Not a picture.');
$height = max(1, intdiv(imagesy($source) * $width + intdiv(imagesx($source), 2), imagesx($source)));
$thumb = imagecreatetruecolor($width, $height);
imagecopyresampled($thumb, $source, 0, 0, 0, 0, $width, $height, imagesx($source), imagesy($source));
ob_start();
imagejpeg($thumb, null, 85);
$jpeg = ob_get_clean();
header('Content-Type: image/jpeg');
header('Content-Length: ' . strlen($jpeg));
echo $jpeg;
