<?php
// examples/php/thumbnail.php written with PHP's Imagick (php8.2-imagick), for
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
// One thread a request, as each PHP worker is one process among as many as the cores.
Imagick::setResourceLimit(Imagick::RESOURCETYPE_THREAD, 1);
try {
    $image = new Imagick($file['tmp_name']);
    $image->thumbnailImage($width, 0);   // $width wide, the height follows
    $image->setImageFormat('jpeg');
    $image->setImageCompressionQuality(85);
    $jpeg = $image->getImageBlob();
} catch (ImagickException $e) {
    refuse(422, 'Not a picture: ' . $e->getMessage());
}
header('Content-Type: image/jpeg');
header('Content-Length: ' . strlen($jpeg));
echo $jpeg;
