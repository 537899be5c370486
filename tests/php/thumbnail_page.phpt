--TEST--
examples/php/thumbnail.php under php -S: a thumbnail, a bad upload and over-large ones
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();

// A free port on loopback, then the page's server on it.
$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int)explode(':', stream_socket_get_name($probe, false))[1];
fclose($probe);
[$server, $pipes] = start_php(['-d', 'display_errors=0', '-d', 'upload_max_filesize=1M', '-d', 'post_max_size=2M',
                               '-S', "127.0.0.1:$port", __DIR__ . '/../../examples/php/thumbnail.php']);
register_shutdown_function(fn() => proc_terminate($server));
wait_for_port($port, $server);

function post(int $port, array $fields, ?string $picture): array {
    $boundary = bin2hex(random_bytes(8));
    $body = '';
    foreach ($fields as $name => $value) {
        $body .= "--$boundary\r\nContent-Disposition: form-data; name=\"$name\"\r\n\r\n$value\r\n";
    }
    if ($picture !== null) {
        $body .= "--$boundary\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"p.bmp\"\r\n"
            . "Content-Type: application/octet-stream\r\n\r\n$picture\r\n";
    }
    $body .= "--$boundary--\r\n";
    $context = stream_context_create(['http' => [
        'method' => 'POST', 'ignore_errors' => true, 'content' => $body,
        'header' => "Content-Type: multipart/form-data; boundary=$boundary\r\n"]]);
    $answer = file_get_contents("http://127.0.0.1:$port/", false, $context);
    return [(int)explode(' ', $http_response_header[0])[1], $answer];
}

$picture = file_get_contents(make_bmp("$dir/p.bmp", 300, 200));
[$status, $jpeg] = post($port, ['width' => '120'], $picture);
$size = getimagesizefromstring($jpeg);
echo $status, " ", $size[0], "x", $size[1], " ", $size['mime'], " ends with EOI: ", var_export(str_ends_with($jpeg, "\xFF\xD9"), true), "\n";

$cases = [
    'not a picture' => [['width' => '100'], 'just some text'],
    'no file' => [['width' => '100'], null],
    'a bad width' => [['width' => '0'], $picture],
    'over upload_max_filesize' => [[], str_repeat('x', 1500000)],
    'over post_max_size' => [[], str_repeat('x', 2500000)],
];
foreach ($cases as $name => [$fields, $file]) {
    [$status, $text] = post($port, $fields, $file);
    echo "$name: $status ", trim($text), "\n";
}
?>
--EXPECT--
200 120x80 image/jpeg ends with EOI: true
not a picture: 422 Not a picture: 装载文件失败,请检查原文件的合法性!
no file: 400 Send one picture in the field "picture".
a bad width: 400 The width is a whole number from 1 to 2000.
over upload_max_filesize: 413 The upload is too large.
over post_max_size: 413 The upload is too large.
