--TEST--
Two PHP processes use objects at the same time and get the bytes one process alone gets
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/p.bmp", 400, 300);
$script = <<<'PHP'
<?php
[$_, $photo, $out, $rounds] = $argv;
for ($i = 0; $i < $rounds; $i++) {
    $r = new COM("Pictora.Resize");
    $r->LoadSoucePic($photo);
    $r->OutputSpic("$out.$i.jpg", 120, 0, 1);
    $j = new COM("Pictora.cJpeg");
    $j->Quality = 50 + $i;
}
echo md5_file("$out.0.jpg"), "\n";
PHP;
file_put_contents("$dir/worker.php", $script);
$workers = [];
foreach (['a', 'b'] as $name) {
    $workers[$name] = start_php(["$dir/worker.php", $photo, "$dir/$name", '20']);
}
$results = [];
foreach ($workers as $name => [$p, $pipes]) {
    $results[$name] = trim(stream_get_contents($pipes[1])) . trim(stream_get_contents($pipes[2]));
    $results[$name . ' status'] = proc_close($p);
}
$alone = new COM("Pictora.Resize");
$alone->LoadSoucePic($photo);
$alone->OutputSpic("$dir/alone.jpg", 120, 0, 1);
var_dump($results['a'] === md5_file("$dir/alone.jpg"), $results['b'] === $results['a'], $results['a status'], $results['b status']);
$same = true;
for ($i = 0; $i < 20; $i++) $same = $same && md5_file("$dir/a.$i.jpg") === md5_file("$dir/b.$i.jpg");
var_dump($same);
?>
--EXPECT--
bool(true)
bool(true)
int(0)
int(0)
bool(true)
