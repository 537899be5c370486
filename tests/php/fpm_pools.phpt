--TEST--
Settings of two PHP-FPM pools (php_admin_value) hold in their workers
--SKIPIF--
<?php
if (!is_executable('/usr/sbin/php-fpm8.2')) die('skip php8.2-fpm is not installed');
?>
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
mkdir("$dir/out");
chmod("$dir/out", 0777);  // the workers' user writes here
make_bmp("$dir/photo.bmp", 40, 30);  // 1,200 pixels
file_put_contents("$dir/page.php", <<<'PHP'
<?php
$r = new COM("Pictora.Resize");
$r->LoadSoucePic('C:\Pictures\PHOTO.BMP');
$mapped = $r->GetSourceInfo($w, $h);
$r->LoadSoucePic(__DIR__ . '/photo.bmp');
echo "map:", $mapped, " thumbnail:", $r->OutputSpic(__DIR__ . '/out/' . uniqid() . '.jpg', 10, 0, 1),
    " code page:", ini_get('com.code_page') ?: 'default', "\n";
PHP);

$ports = [];
foreach (['a', 'b'] as $pool) {
    $probe = stream_socket_server('tcp://127.0.0.1:0');
    $ports[$pool] = (int)explode(':', stream_socket_get_name($probe, false))[1];
    fclose($probe);
}
$user = "user = www-data\ngroup = www-data\n";  // used when run as root, else ignored
$pool = fn(string $name, string $settings) => "[$name]\n{$user}listen = 127.0.0.1:{$ports[$name]}\npm = static\npm.max_children = 1\n$settings";
file_put_contents("$dir/fpm.conf", "[global]\npid = $dir/fpm.pid\nerror_log = $dir/fpm.log\ndaemonize = no\n"
    . $pool('a', "php_admin_value[pictora.max_pixels] = 1000\nphp_admin_value[pictora.path_map] = \"C:\\Pictures=$dir\"\n"
                 . "php_admin_value[pictora.path_case] = insensitive\nphp_value[com.code_page] = 936\n")
    . $pool('b', ''));
$fpm = proc_open(['/usr/sbin/php-fpm8.2', '-n', '-d', 'extension=' . extension_path(), '-y', "$dir/fpm.conf", '-F', '-R'],
                 [1 => ['file', '/dev/null', 'w'], 2 => ['file', "$dir/stderr.log", 'w']], $pipes, null,
                 ['PHP_INI_SCAN_DIR' => '', 'PATH' => getenv('PATH')]);
foreach ($ports as $port) {
    wait_for_port($port, $fpm);
}

// A FastCGI request as a web server sends it; the page's output without its headers.
function fastcgi_get(int $port, string $script): string {
    $record = fn(int $type, string $content) => pack('CCnnCx', 1, $type, 1, strlen($content), 0) . $content;
    $length = fn(string $s) => strlen($s) < 128 ? chr(strlen($s)) : pack('N', strlen($s) | 0x80000000);
    $params = '';
    foreach (['SCRIPT_FILENAME' => $script, 'SCRIPT_NAME' => '/page.php', 'REQUEST_URI' => '/page.php',
              'REQUEST_METHOD' => 'GET', 'QUERY_STRING' => '', 'SERVER_PROTOCOL' => 'HTTP/1.1',
              'GATEWAY_INTERFACE' => 'CGI/1.1', 'DOCUMENT_ROOT' => dirname($script)] as $name => $value) {
        $params .= $length($name) . $length($value) . $name . $value;
    }
    $socket = stream_socket_client("tcp://127.0.0.1:$port");
    fwrite($socket, $record(1, pack('nCx5', 1, 0)) . $record(4, $params) . $record(4, '') . $record(5, ''));
    $out = '';
    while (strlen($header = (string)stream_get_contents($socket, 8)) === 8) {
        $h = unpack('Cversion/Ctype/nid/nlength/Cpadding', $header);
        $content = $h['length'] ? stream_get_contents($socket, $h['length']) : '';
        if ($h['padding']) stream_get_contents($socket, $h['padding']);
        if ($h['type'] === 6) $out .= $content;
        if ($h['type'] === 3) break;
    }
    fclose($socket);
    return substr($out, strpos($out, "\r\n\r\n") + 4);
}
foreach (['a', 'b', 'a', 'b'] as $name) {
    echo "$name: ", fastcgi_get($ports[$name], "$dir/page.php");
}
proc_terminate($fpm);
proc_close($fpm);
array_map('unlink', glob("$dir/out/*"));
rmdir("$dir/out");
?>
--EXPECT--
a: map:1 thumbnail:0 code page:936
b: map:0 thumbnail:1 code page:default
a: map:1 thumbnail:0 code page:936
b: map:0 thumbnail:1 code page:default
