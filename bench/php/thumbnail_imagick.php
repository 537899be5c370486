<?php
// examples/php/thumbnail.php written with PHP's Imagick (php8.2-imagick), for
// bench/php_servers_load.sh: the same upload field and width, a JPEG of the same size and
// quality (85), 422 for an upload that is no picture.
require __DIR__ . '/upload_request.php';
[$file, $width] = upload_request();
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
answer_jpeg($jpeg);
