--TEST--
Windows paths, opted into per site: pictora.path_map and pictora.path_case = insensitive, ambiguous names refused
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
foreach (['site', 'site/images', 'site/out', 'site/dup', 'site/twice', 'site/TWICE'] as $folder) mkdir("$dir/$folder");
make_bmp("$dir/site/images/photo.bmp", 20, 10);
make_bmp("$dir/site/dup/a.bmp", 21, 10);
make_bmp("$dir/site/dup/A.BMP", 22, 10);

// A page as it was written for the Windows server, run with the site's settings.
file_put_contents("$dir/page.php", <<<'PHP'
<?php
foreach (['C:\site\images\photo.bmp', 'c:\SITE\Images\PHOTO.bmp', 'C:\site\dup\a.bmp', 'C:\site\dup\a.Bmp',
          'D:\other\photo.bmp', dirname($argv[0]) . '/site/IMAGES/Photo.bmp'] as $path) {
    $r = new COM("Pictora.Resize");
    $r->LoadSoucePic($path);
    echo "  ", basename(str_replace('\\', '/', $path)), ": ", $r->GetSourceInfo($w, $h) == 1 ? "{$w}x{$h}" : "not found", "\n";
}
try {
    $width = Pictora\LoadPicture('C:\Site\Images\Photo.bmp')->Width;
} catch (com_exception $e) {
    $width = strstr($e->getMessage(), "53:");
}
echo "  LoadPicture: $width\n";
// A file written: its folders matched, its name as given; a folder two entries match is
// refused. Without the opt-in the name is literal: a file of that name in the current folder.
chdir(dirname($argv[0]) . '/site/out');
$r = new COM("Pictora.Resize");
$r->LoadSoucePic('../images/photo.bmp');
echo "  written: ", $r->OutputSpic('C:\SITE\OUT\Thumb.JPG', 8, 0, 1), " ", $r->OutputSpic('C:\site\Twice\t.jpg', 8, 0, 1), " ", $r->ErrorInfo(), "\n";
// Pages cannot change the settings.
echo "  ini_set: ", var_export(ini_set('pictora.path_map', ''), true), " ", var_export(ini_set('pictora.path_case', ''), true),
    " ", var_export(ini_set('pictora.max_pixels', '5'), true), "; in force: '", ini_get('pictora.path_map') !== '' ? 'map' : '',
    "' '", ini_get('pictora.path_case'), "'\n";
PHP);
$map = "\"C:\\site=$dir/site;E:\\=/nowhere\"";  // quoted, as in php.ini
foreach (['off (the default)' => [],
          'map' => ['-d', "pictora.path_map=$map"],
          'map, case insensitive' => ['-d', "pictora.path_map=$map", '-d', 'pictora.path_case=insensitive'],
          'settings that are refused' => ['-d', 'pictora.path_map=C:\\site', '-d', 'pictora.path_case=sometimes',
                                          '-d', 'com.code_page=1200']] as $name => $settings) {
    array_map('unlink', glob("$dir/site/out/*"));
    [$p, $pipes] = start_php(array_merge($settings, ["$dir/page.php"]));
    echo "$name:\n", stream_get_contents($pipes[1]);
    $log = trim(stream_get_contents($pipes[2]));
    proc_close($p);
    echo "  files written: ", implode(' ', array_map('basename', glob("$dir/site/{out,twice,TWICE}/*", GLOB_BRACE))), "\n";
    // The notices of ambiguous names, from what the component logs.
    foreach (explode("\n", $log) as $line) {
        if (str_contains($line, 'without regard to case')) echo "  log: ", str_replace($dir, 'DIR', $line), "\n";
    }
}
array_map('unlink', glob("$dir/site/*/*"));
array_map('rmdir', glob("$dir/site/*"));
rmdir("$dir/site");
?>
--EXPECT--
off (the default):
  photo.bmp: not found
  PHOTO.bmp: not found
  a.bmp: not found
  a.Bmp: not found
  photo.bmp: not found
  Photo.bmp: not found
  LoadPicture: 53:文件未找到
  written: 1 1 
  ini_set: false false false; in force: '' ''
  files written: C:\SITE\OUT\Thumb.JPG C:\site\Twice\t.jpg
map:
  photo.bmp: 20x10
  PHOTO.bmp: not found
  a.bmp: 21x10
  a.Bmp: not found
  photo.bmp: not found
  Photo.bmp: not found
  LoadPicture: 53:文件未找到
  written: 0 0 76:路径未找到
  ini_set: false false false; in force: 'map' ''
  files written: 
map, case insensitive:
  photo.bmp: 20x10
  PHOTO.bmp: 20x10
  a.bmp: 21x10
  a.Bmp: not found
  photo.bmp: not found
  Photo.bmp: 20x10
  LoadPicture: 529
  written: 1 0 76:路径未找到
  ini_set: false false false; in force: 'map' 'insensitive'
  files written: Thumb.JPG
  log: pictora: the file name DIR/site/dup/a.Bmp matches more than one entry of DIR/site/dup without regard to case: A.BMP a.bmp
  log: pictora: the file name DIR/site/Twice/t.jpg matches more than one entry of DIR/site without regard to case: TWICE twice
settings that are refused:

Warning: pictora: com.code_page "1200" is not valid and is not used in Unknown on line 0

Warning: pictora: pictora.path_map "C:\site" is not valid and is not used in Unknown on line 0

Warning: pictora: pictora.path_case "sometimes" is not valid and is not used in Unknown on line 0
  photo.bmp: not found
  PHOTO.bmp: not found
  a.bmp: not found
  a.Bmp: not found
  photo.bmp: not found
  Photo.bmp: not found
  LoadPicture: 53:文件未找到
  written: 1 1 
  ini_set: false false false; in force: '' ''
  files written: C:\SITE\OUT\Thumb.JPG C:\site\Twice\t.jpg
