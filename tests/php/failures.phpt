--TEST--
Failures are com_exception with an HRESULT code and the bridge's message layouts, in both html_errors modes
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
ini_set('error_log', "$dir/log");  // the component's notices, not part of this test
$photo = make_bmp("$dir/a.bmp", 20, 10);
$r = new COM("Pictora.Resize");
$r->LoadSoucePic($photo);
$image = new COM("Pictora.cImage");
$image->CopyStdPicture(Pictora\LoadPicture($photo));

$cases = [
    // What the component itself raises: DISP_E_EXCEPTION, Source and Description.
    'a diagnostic method without its context' => fn() => $r->DebugInfo("$dir/none.bmp", "$dir/b.bmp", 0, 0, 1),
    'a method of a returned object' => fn() => $image->Greyscale()->CopyStdPicture(null),
    'a picture file that is not there' => fn() => Pictora\LoadPicture("$dir/missing.bmp"),
    // The dispatch layer's own failures.
    'too few arguments' => fn() => $r->OutputSpic("$dir/t.jpg", 10),
    'too many arguments' => fn() => $r->ErrorInfo(1),
    'a required argument left out' => fn() => $r->OutputSpic("$dir/t.jpg", new VARIANT(DISP_E_PARAMNOTFOUND, VT_ERROR), 0, 1),
    'a string that is no number (first of three)' => fn() => $r->OutputBinary("wide", 0, 1),
    'an array (last of three)' => fn() => $r->OutputBinary(1, 0, [1]),
    'an object of another class' => fn() => $r->LoadSoucePic(new stdClass),
    'a number out of range' => fn() => $r->OutputBinary(1e12, 0, 1),
    'a property value of the wrong type' => fn() => $r->Quality = "high",
    'reading a write-only property' => fn() => $r->Quality,
    'calling a write-only property' => fn() => $r->Quality(),
    'an unknown property' => fn() => $r->NoSuchProperty,
    'assigning an unknown property' => fn() => $r->Nope = 1,
    'an unknown program identifier' => fn() => new COM("Pictora.Nothing"),
    'a server name' => fn() => new COM("Pictora.Resize", "server"),
    'an invalid code page' => fn() => new COM("Pictora.Resize", null, 12345),
    'a running object' => fn() => com_get_active_object("Pictora.Resize"),
    'a failed conversion' => fn() => new VARIANT("many", VT_I4),
    'a byte beyond the array' => fn() => $r->OutputBinary(8, 0, 1)[1 << 20],
    'division by zero' => fn() => variant_div(1, 0),
];
function run_cases(array $cases): array {
    $lines = [];
    foreach ($cases as $name => $call) {
        try {
            $call();
            $lines[$name] = "$name: no exception";
        } catch (com_exception $e) {
            $lines[$name] = "$name: " . dechex($e->getCode()) . " " . str_replace("\n", "\\n", $e->getMessage());
        }
    }
    return $lines;
}
$plain = run_cases($cases);
echo implode("\n", $plain), "\n";
ini_set('html_errors', '1');
$html = run_cases($cases);
// Only what the component raised changes its layout.
echo implode("\n", array_diff_assoc($html, $plain)), "\n";
ini_set('html_errors', '0');

// An unknown method is PHP's own Error, as with the bridge.
try {
    $r->NoSuchMethod();
} catch (Error $e) {
    echo get_class($e), ": ", $e->getMessage(), "\n";
}
// The number of the component's failure leads the description, as in ErrorInfo().
try {
    $r->DebugInfo("", "", 0, 0, 0);
} catch (com_exception $e) {
    var_dump((int)substr($e->getMessage(), strpos($e->getMessage(), 'Description: ') + 13));
}
// Numeric strings and fractions are coerced as a script host does (2.5 rounds to 2).
var_dump(count($r->OutputBinary("12", 2.5, 0)) > 0);
var_dump((new ReflectionClass('com_exception'))->isFinal(), get_parent_class('com_exception'));
// A method that fails returns 0 (an int) and keeps the reason, as in any page script.
var_dump($r->OutputSpic("", 10, 10, 0), $r->ErrorInfo(), $r->OutputBinary(0, 0, 1));
?>
--EXPECT--
a diagnostic method without its context: 80020009 Source: Pictora.Resize\nDescription: 91:对象变量或 With 块变量未设置
a method of a returned object: 80020009 Source: Pictora.cImage\nDescription: 91:对象变量或 With 块变量未设置
a picture file that is not there: 80020009 Source: Pictora\nDescription: 53:文件未找到
too few arguments: 8002000e Error [0x8002000e] Invalid number of parameters.
too many arguments: 8002000e Error [0x8002000e] Invalid number of parameters.
a required argument left out: 80020004 Parameter 2: Parameter not found.
a string that is no number (first of three): 80020005 Parameter 2: Type mismatch.
an array (last of three): 80020005 Parameter 0: Type mismatch.
an object of another class: 80020005 Parameter 0: Type mismatch.
a number out of range: 8002000a Error [0x8002000a] Out of present range.
a property value of the wrong type: 80020005 Parameter 0: Type mismatch.
reading a write-only property: 80020003 Error [0x80020003] Member not found.
calling a write-only property: 80020003 Error [0x80020003] Member not found.
an unknown property: 80020006 Unable to lookup `NoSuchProperty': Unknown name.
assigning an unknown property: 80020006 Unable to lookup `Nope': Unknown name.
an unknown program identifier: 800401e4 Failed to create COM object `Pictora.Nothing': Invalid syntax
a server name: 1 DCOM has been disabled by your administrator [com.allow_dcom=0]
an invalid code page: 80070057 Could not create COM object - invalid codepage!
a running object: 800401e3 Operation unavailable
a failed conversion: 80020005 Variant type conversion failed: Type mismatch.
a byte beyond the array: 8002000b index out of bounds
division by zero: 80020012 Division by zero.
a diagnostic method without its context: 80020009 <b>Source:</b> Pictora.Resize<br/><b>Description:</b> 91:对象变量或 With 块变量未设置
a method of a returned object: 80020009 <b>Source:</b> Pictora.cImage<br/><b>Description:</b> 91:对象变量或 With 块变量未设置
a picture file that is not there: 80020009 <b>Source:</b> Pictora<br/><b>Description:</b> 53:文件未找到
Error: Call to undefined method com::NoSuchMethod()
int(91)
bool(true)
bool(true)
string(9) "Exception"
int(0)
string(30) "52:文件名或文件号错误"
int(0)
