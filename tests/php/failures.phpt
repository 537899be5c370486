--TEST--
Failures are com_exception with the failure number as code and its description as message
--FILE--
<?php
require __DIR__ . '/fixture.inc';
$dir = work_dir();
$photo = make_bmp("$dir/a.bmp", 20, 10);
$r = new COM("Pictora.Resize");
$r->LoadSoucePic($photo);

$cases = [
    'too few arguments' => fn() => $r->OutputSpic("$dir/t.jpg", 10),
    'too many arguments' => fn() => $r->ErrorInfo(1),
    'unknown method' => fn() => $r->NoSuchMethod(),
    'unknown property' => fn() => $r->NoSuchProperty,
    'reading a write-only property' => fn() => $r->Quality,
    'assigning an unknown property' => fn() => $r->Nope = 1,
    'a string that is no number' => fn() => $r->OutputBinary("wide", 0, 1),
    'an array' => fn() => $r->OutputBinary([1], 0, 1),
    'an object of another class' => fn() => $r->LoadSoucePic(new stdClass),
    'a number out of range' => fn() => $r->OutputBinary(1e12, 0, 1),
    'an unknown program identifier' => fn() => new COM("Pictora.Nothing"),
    'a picture file that is not there' => fn() => Pictora\LoadPicture("$dir/missing.bmp"),
];
foreach ($cases as $name => $call) {
    try {
        $call();
        echo "$name: no exception\n";
    } catch (com_exception $e) {
        echo "$name: ", $e->getCode(), " ", $e->getMessage(), "\n";
    }
}

// Numeric strings and fractions are coerced as a script host does (2.5 rounds to 2).
var_dump(strlen($r->OutputBinary("12", 2.5, 0)) > 0);
var_dump((new ReflectionClass('com_exception'))->isFinal(), is_subclass_of('com_exception', 'Exception'));
// A method that fails returns 0 and keeps the reason, as in any page script.
var_dump($r->OutputSpic("", 10, 10, 0), $r->ErrorInfo());
?>
--EXPECT--
too few arguments: 450 错误的参数个数或无效的属性赋值
too many arguments: 450 错误的参数个数或无效的属性赋值
unknown method: 438 对象不支持该属性或方法
unknown property: 438 对象不支持该属性或方法
reading a write-only property: 438 对象不支持该属性或方法
assigning an unknown property: 438 对象不支持该属性或方法
a string that is no number: 13 类型不匹配
an array: 13 类型不匹配
an object of another class: 13 类型不匹配
a number out of range: 6 溢出
an unknown program identifier: 429 ActiveX 部件不能创建对象
a picture file that is not there: 53 文件未找到
bool(true)
bool(true)
bool(true)
int(0)
string(30) "52:文件名或文件号错误"
