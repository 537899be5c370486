--TEST--
The pictora.* ini settings put the process-wide resource limits in force, or stop the module
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/p.bmp", 40, 30);  // 1,200 pixels
file_put_contents("$dir/s.php", '<?php
$r = new COM("Pictora.Resize");
$r->LoadSoucePic($argv[1]);
echo ini_get("pictora.max_pixels"), " -> ", $r->OutputSpic($argv[1] . ".jpg", 10, 0, 1), "\n";');
foreach ([[], ['-d', 'pictora.max_pixels=1200'], ['-d', 'pictora.max_pixels=1199'],
          ['-d', 'pictora.max_pixels=1199', '-d', 'pictora.max_bitmap_bytes=100000000', '-d', 'pictora.max_scans=5'],
          ['-d', 'pictora.max_pixels=0'], ['-d', 'pictora.max_scans=101'],
          ['-d', 'pictora.max_bitmap_bytes=1e6']] as $settings) {
    [$p, $pipes] = start_php(array_merge($settings, ["$dir/s.php", $photo]));
    $out = trim(stream_get_contents($pipes[1]) . stream_get_contents($pipes[2]));
    $status = proc_close($p);
    echo implode(' ', $settings) ?: '(defaults)', ": ",
        str_contains($out, 'Unable to start pictora module') ? 'module not started' : $out, "\n";
}
?>
--EXPECT--
(defaults): -> 1
-d pictora.max_pixels=1200: 1200 -> 1
-d pictora.max_pixels=1199: 1199 -> 0
-d pictora.max_pixels=1199 -d pictora.max_bitmap_bytes=100000000 -d pictora.max_scans=5: 1199 -> 0
-d pictora.max_pixels=0: module not started
-d pictora.max_scans=101: module not started
-d pictora.max_bitmap_bytes=1e6: module not started
