<?php
// What the bench's comparison pages share with examples/php/thumbnail.php: the upload field,
// the width, the refusals, and how the JPEG is answered. Included, never served alone.
function refuse(int $status, string $reason): never {
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    echo $reason, "\n";
    exit;
}

// [the uploaded file, the width], or a 400 answer.
function upload_request(): array {
    $file = $_FILES['picture'] ?? null;
    if (!is_array($file) || $file['error'] !== UPLOAD_ERR_OK) refuse(400, 'Send one picture in the field "picture".');
    $width = filter_var($_POST['width'] ?? 200, FILTER_VALIDATE_INT, ['options' => ['min_range' => 1, 'max_range' => 2000]]);
    if ($width === false) refuse(400, 'The width is a whole number from 1 to 2000.');
    return [$file, $width];
}

function answer_jpeg(string $jpeg): void {
    header('Content-Type: image/jpeg');
    header('Content-Length: ' . strlen($jpeg));
    echo $jpeg;
}
