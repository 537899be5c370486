--TEST--
examples/php/stream.php and the GBK-saved examples/php/gbk_caption.php under php -S give the bytes a script gets for the same calls
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/photo.bmp", 200, 120);

$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int)explode(':', stream_socket_get_name($probe, false))[1];
fclose($probe);
[$server, $pipes] = start_php(['-d', 'display_errors=0', '-S', "127.0.0.1:$port", '-t', __DIR__ . '/../../examples/php'],
                              ['PICTORA_PICTURES' => $dir]);
register_shutdown_function(fn() => proc_terminate($server));
wait_for_port($port, $server);

function get(int $port, string $path): array {
    $answer = file_get_contents("http://127.0.0.1:$port/$path", false, stream_context_create(['http' => ['ignore_errors' => true]]));
    $type = preg_grep('/^Content-Type:/i', $http_response_header);
    return [(int)explode(' ', $http_response_header[0])[1], $answer, trim(substr(reset($type), 13))];
}

// The stream, turned into a string byte by byte, is OutputBinary's JPEG stream.
[$status, $jpeg, $type] = get($port, 'stream.php?name=photo.bmp&w=100');
$r = new COM("Pictora.Resize");
$r->Quality = 85;
$r->LoadSoucePic($photo);
echo $status, " ", $type, " ", getimagesizefromstring($jpeg)[0], "x", getimagesizefromstring($jpeg)[1], " ",
    var_export($jpeg . "\0\0" === (string)$r->OutputBinary(100, 0, 1), true), "\n";

// The GBK page draws the caption a UTF-8 script draws with the same calls.
[$status, $caption, $type] = get($port, 'gbk_caption.php?name=photo.bmp');
$u = new COM("Pictora.Resize", null, CP_UTF8);
$u->TxtMarkFont = "宋体";
$u->TxtMarkHeight = 6;
$u->LoadSoucePic($photo);
$u->AddTxtMark("$dir/utf8.jpg", "版权所有", 0xFFFFFF, 8, 8, 100, 0, 60, 45, 2);
$u->OutputSpic("$dir/plain.jpg", 200, 120, 0);
echo $status, " ", $type, " ", var_export($caption === file_get_contents("$dir/utf8.jpg"), true), " ",
    var_export($caption !== file_get_contents("$dir/plain.jpg"), true), "\n";

// What the pages refuse: their messages in their own encodings.
foreach (['stream.php?name=photo.bmp&w=0', 'stream.php?name=../fixture.inc', 'stream.php?name=missing.bmp',
          'gbk_caption.php', 'gbk_caption.php?name=missing.bmp'] as $path) {
    [$status, $text, $type] = get($port, $path);
    echo "$path: $status $type ", trim(str_contains($type, 'gbk') ? iconv('GBK', 'UTF-8', $text) : $text), "\n";
}
?>
--EXPECT--
200 image/jpeg 100x60 true
200 image/jpeg true true
stream.php?name=photo.bmp&w=0: 400 text/plain; charset=utf-8 Give name=<picture> and w=<1 to 2000>.
stream.php?name=../fixture.inc: 422 text/plain; charset=utf-8 装载文件失败,请检查原文件的合法性!
stream.php?name=missing.bmp: 422 text/plain; charset=utf-8 装载文件失败,请检查原文件的合法性!
gbk_caption.php: 400 text/plain; charset=gbk Give name=<picture>.
gbk_caption.php?name=missing.bmp: 422 text/plain; charset=gbk 装载文件失败,请检查原文件的合法性!
