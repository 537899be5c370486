<?php
// examples/php/thumbnail.php written with PHP's GD (php8.2-gd), for
// bench/php_servers_load.sh: the same upload field and width, a JPEG of the same size and
// quality (85), 422 for an upload that is no picture.
require __DIR__ . '/upload_request.php';
[$file, $width] = upload_request();
$source = @imagecreatefromjpeg($file['tmp_name']);
if ($source === false) refuse(422, 'Not a picture.');
$height = max(1, intdiv(imagesy($source) * $width + intdiv(imagesx($source), 2), imagesx($source)));
$thumb = imagecreatetruecolor($width, $height);
imagecopyresampled($thumb, $source, 0, 0, 0, 0, $width, $height, imagesx($source), imagesy($source));
ob_start();
imagejpeg($thumb, null, 85);
$jpeg = ob_get_clean();
answer_jpeg($jpeg);
