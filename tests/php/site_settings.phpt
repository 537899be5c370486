--TEST--
Settings of two Apache sites hold for their own requests in one shared mod_php worker
--SKIPIF--
<?php
if (!is_executable('/usr/sbin/apache2') || !file_exists('/usr/lib/apache2/modules/libphp8.2.so')) {
    die('skip apache2 with libapache2-mod-php8.2 is not installed');
}
?>
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
foreach (['a', 'b', 'out', 'pics'] as $folder) mkdir("$dir/$folder");
chmod("$dir/out", 0777);  // the server's user writes here
make_bmp("$dir/pics/photo.bmp", 40, 30);  // 1,200 pixels

// The same page in both sites, as written for the Windows server.
$page = <<<'PHP'
<?php
$r = new COM("Pictora.Resize");
$r->LoadSoucePic('C:\Pictures\PHOTO.BMP');
$mapped = $r->GetSourceInfo($w, $h);
$r->LoadSoucePic(__DIR__ . '/../pics/photo.bmp');
$j = new COM("Pictora.cJpeg");
$j->Comment = "\xB0\xE6";  // 版 in GBK, bytes that are no UTF-8
echo getmypid(), " map:", $mapped, " thumbnail:", $r->OutputSpic(__DIR__ . '/../out/' . uniqid() . '.jpg', 10, 0, 1),
    " comment:", bin2hex($j->Comment), " raise:", var_export(ini_set('pictora.max_pixels', '256000000'), true), "\n";
PHP;
file_put_contents("$dir/a/page.php", $page);
file_put_contents("$dir/b/page.php", $page);

$probe = stream_socket_server('tcp://127.0.0.1:0');
$port = (int)explode(':', stream_socket_get_name($probe, false))[1];
fclose($probe);
file_put_contents("$dir/php.ini", "extension=" . extension_path() . "\n");
$site = fn(string $name, string $settings) => "<VirtualHost 127.0.0.1:$port>
    ServerName $name.test
    DocumentRoot $dir/$name
    <Directory $dir/$name>
        Require all granted
    </Directory>
$settings</VirtualHost>\n";
// One worker process (-X) serves both sites; site a is a migrated Chinese site that lowers
// the limits, site b keeps every default.
file_put_contents("$dir/httpd.conf", "ServerRoot $dir
ServerName localhost
Listen 127.0.0.1:$port
PidFile $dir/httpd.pid
ErrorLog $dir/error.log
User www-data
Group www-data
LoadModule mpm_prefork_module /usr/lib/apache2/modules/mod_mpm_prefork.so
LoadModule authz_core_module /usr/lib/apache2/modules/mod_authz_core.so
LoadModule php_module /usr/lib/apache2/modules/libphp8.2.so
PHPIniDir $dir
<FilesMatch \"\\.php$\">
    SetHandler application/x-httpd-php
</FilesMatch>
" . $site('a', "    php_admin_value pictora.max_pixels 1000
    php_admin_value pictora.path_map \"C:\\Pictures=$dir/pics\"
    php_admin_value pictora.path_case insensitive
    php_value com.code_page 936
") . $site('b', ''));
$server = proc_open(['/usr/sbin/apache2', '-X', '-f', "$dir/httpd.conf"], [1 => ['file', '/dev/null', 'w'], 2 => ['file', "$dir/stderr.log", 'w']],
                    $pipes, null, ['PHP_INI_SCAN_DIR' => '', 'PATH' => getenv('PATH')]);
wait_for_port($port, $server);

$pids = [];
foreach (['a', 'b', 'a', 'b'] as $name) {
    $answer = file_get_contents("http://127.0.0.1:$port/page.php", false,
                                stream_context_create(['http' => ['header' => "Host: $name.test\r\n"]]));
    [$pid, $rest] = explode(' ', trim($answer), 2);
    $pids[$pid] = true;
    echo "$name: $rest\n";
}
echo "worker processes: ", count($pids), "\n";
proc_terminate($server);
proc_close($server);
foreach (['a', 'b', 'out', 'pics'] as $folder) {
    array_map('unlink', glob("$dir/$folder/*"));
    rmdir("$dir/$folder");
}
?>
--EXPECT--
a: map:1 thumbnail:0 comment:b0e6 raise:false
b: map:0 thumbnail:1 comment:efbfbdefbfbd raise:false
a: map:1 thumbnail:0 comment:b0e6 raise:false
b: map:0 thumbnail:1 comment:efbfbdefbfbd raise:false
worker processes: 1
