--TEST--
The bridge's constants, variant conversions and casts, the variant_* and com_* functions
--ENV--
TZ=Asia/Shanghai
--FILE--
<?php
ini_set('pcre.jit', '0');  // PCRE's JIT code is what Valgrind cannot follow, not ours
// The constants as a page on a 64-bit build sees them.
foreach ([['CLSCTX_INPROC_SERVER', 'CLSCTX_INPROC_HANDLER', 'CLSCTX_LOCAL_SERVER', 'CLSCTX_REMOTE_SERVER', 'CLSCTX_SERVER', 'CLSCTX_ALL'],
          ['CP_ACP', 'CP_OEMCP', 'CP_MACCP', 'CP_THREAD_ACP', 'CP_SYMBOL', 'CP_UTF7', 'CP_UTF8'],
          ['VARCMP_LT', 'VARCMP_EQ', 'VARCMP_GT', 'VARCMP_NULL', 'LOCALE_NEUTRAL', 'LOCALE_SYSTEM_DEFAULT'],
          ['NORM_IGNORECASE', 'NORM_IGNORENONSPACE', 'NORM_IGNORESYMBOLS', 'NORM_IGNOREKANATYPE', 'NORM_IGNOREWIDTH', 'NORM_IGNOREKASHIDA'],
          ['VT_EMPTY', 'VT_NULL', 'VT_I2', 'VT_I4', 'VT_R4', 'VT_R8', 'VT_CY', 'VT_DATE', 'VT_BSTR', 'VT_DISPATCH', 'VT_ERROR', 'VT_BOOL'],
          ['VT_VARIANT', 'VT_UNKNOWN', 'VT_DECIMAL', 'VT_I1', 'VT_UI1', 'VT_UI2', 'VT_UI4', 'VT_I8', 'VT_UI8', 'VT_INT', 'VT_UINT', 'VT_ARRAY', 'VT_BYREF'],
          ['DISP_E_DIVBYZERO', 'DISP_E_OVERFLOW', 'DISP_E_BADINDEX', 'DISP_E_PARAMNOTFOUND', 'MK_E_UNAVAILABLE']] as $group) {
    echo implode(' ', array_map(fn($c) => constant($c), $group)), "\n";
}

// new variant: the value's own type, or the one asked for; (string), (int), (float), bool.
$cases = [
    'nothing' => [],
    'null' => [null],
    'int' => [5],
    'float' => [1.5],
    'bool' => [true],
    'string' => ["12"],
    '"12" as VT_I4' => ["12", VT_I4],
    '2.5 as VT_I2' => [2.5, VT_I2],
    '3.5 as VT_UI1' => [3.5, VT_UI1],
    'true as VT_BSTR' => [true, VT_BSTR],
    '1e20 as VT_BSTR' => [1e20, VT_BSTR],
    '1.23456 as VT_CY' => [1.23456, VT_CY],
    '45000.75 as VT_DATE' => [45000.75, VT_DATE],
    '"True" as VT_BOOL' => ["True", VT_BOOL],
    '-1 as VT_UI4' => [-1, VT_UI4],
    '4294967295 as VT_UI4' => [4294967295, VT_UI4],
    'an array' => [[1, "a", 3 => true]],
    'an array that holds itself' => [(function () { $a = [1]; $a[] = &$a; return $a; })()],
];
// The string form, or what stops it (a null has none, as with the bridge).
function text_of(variant $v): string {
    try {
        return var_export((string)$v, true);
    } catch (Error $e) {
        return get_class($e) . ": " . $e->getMessage();
    }
}
foreach ($cases as $name => $args) {
    try {
        $v = new variant(...$args);
        printf("%s: %d %s %s\n", $name, variant_get_type($v), text_of($v), var_export(@(float)$v, true));
    } catch (com_exception $e) {
        echo "$name: ", get_class($e), " ", $e->getMessage(), "\n";
    }
}
// Arithmetic takes the number (past 32 bits too), comparisons the value.
var_dump(new variant(2 ** 32) + 1, new variant("2") * new variant(3), new variant(7) == 7, new variant("a") == new variant("a"));
// No properties, no copies, no serialization.
var_dump(new variant(1));
foreach (['clone' => fn() => clone new variant(1), 'serialize' => fn() => serialize(new COM("Pictora.cJpeg"))] as $what => $call) {
    try {
        $call();
    } catch (Throwable $e) {
        echo "$what: ", get_class($e), " ", $e->getMessage(), "\n";
    }
}

// In place and as copies.
$v = new variant("42");
variant_set_type($v, VT_I2);
$c = variant_cast($v, VT_R8);
variant_set($v, "changed");
var_dump(variant_get_type($c), (float)$c, variant_get_type($v), (string)$v);

// The operations of the automation library.
$ops = [
    'variant_add(1, 2)' => variant_add(1, 2), 'variant_add("a", "b")' => variant_add("a", "b"),
    'variant_add("1", 2)' => variant_add("1", 2), 'variant_cat(1, 2)' => variant_cat(1, 2),
    'variant_sub(1, 2.5)' => variant_sub(1, 2.5), 'variant_mul(2 ** 31, 4)' => variant_mul(2 ** 31, 4),
    'variant_div(7, 2)' => variant_div(7, 2), 'variant_idiv(7, 2)' => variant_idiv(7, 2),
    'variant_mod(-7, 2)' => variant_mod(-7, 2), 'variant_pow(2, 10)' => variant_pow(2, 10),
    'variant_and(true, false)' => variant_and(true, false), 'variant_or(12, 3)' => variant_or(12, 3),
    'variant_xor(6, 3)' => variant_xor(6, 3), 'variant_eqv(true, true)' => variant_eqv(true, true),
    'variant_imp(false, false)' => variant_imp(false, false), 'variant_add(null, 1)' => variant_add(null, 1),
    'variant_abs(-3)' => variant_abs(-3), 'variant_fix(-2.5)' => variant_fix(-2.5),
    'variant_int(-2.5)' => variant_int(-2.5), 'variant_neg(5)' => variant_neg(5),
    'variant_not(0)' => variant_not(0), 'variant_round(2.5, 0)' => variant_round(2.5, 0),
    'variant_round(2.675, 2)' => variant_round(2.675, 2),
];
foreach ($ops as $what => $result) {
    echo $what, ": ", variant_get_type($result), " ", text_of($result), "\n";
}
var_dump(variant_round("x", 1), variant_cmp(1, 2), variant_cmp("a", "A"), variant_cmp("a", "A", LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE),
         variant_cmp(null, 1), variant_cmp(1, "a"), dechex(variant_cmp(new COM("Pictora.cJpeg"), 1)));
foreach (['variant_sub("x", 1)' => fn() => variant_sub("x", 1), 'variant_mod(1, 0)' => fn() => variant_mod(1, 0)] as $what => $call) {
    try {
        $call();
    } catch (com_exception $e) {
        echo "$what: ", dechex($e->getCode()), " ", $e->getMessage(), "\n";
    }
}

// Dates are local time.
$date = variant_date_from_timestamp(1700000000);
var_dump(variant_get_type($date), (string)$date, variant_date_to_timestamp($date), variant_date_to_timestamp(new variant("x")));
try {
    variant_date_from_timestamp(-1);
} catch (ValueError $e) {
    echo get_class($e), ": ", $e->getMessage(), "\n";
}

// The com_* functions.
var_dump(preg_match('/^\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\}$/', com_create_guid()),
         com_create_guid() !== com_create_guid(), com_message_pump(10), com_load_typelib("Pictora"), com_load_typelib("Excel.Sheet"),
         com_event_sink(new COM("Pictora.Resize"), new stdClass));
var_dump(com_print_typeinfo(new COM("Pictora.cJpeg")), com_print_typeinfo("nothing"));
ob_start();
var_dump(com_print_typeinfo("Pictora.Resize"));
$listing = ob_get_clean();
preg_match_all('/^\t(?:var \$|function )(\w+)/m', $listing, $names);
echo implode(' ', $names[1]), "\n", substr($listing, -14);
var_dump(class_exists('dotnet'), get_parent_class('com'));
?>
--EXPECTF--
1 2 4 16 21 23
0 1 2 3 42 65000 65001
0 1 2 3 0 2048
1 2 4 65536 131072 262144
0 1 2 3 4 5 6 7 8 9 10 11
12 13 14 16 17 18 19 20 21 22 23 8192 16384
2147614738 2147614730 2147614731 2147614724 2147746275
nothing: 0 '' 0.0
null: 1 Error: Object of class variant could not be converted to string 1.0
int: 20 '5' 5.0
float: 5 '1.5' 1.5
bool: 11 '-1' -1.0
string: 8 '12' 12.0
"12" as VT_I4: 3 '12' 12.0
2.5 as VT_I2: 2 '2' 2.0
3.5 as VT_UI1: 17 '4' 4.0
true as VT_BSTR: 8 '-1' -1.0
1e20 as VT_BSTR: 8 '1E+20' 1.0E+20
1.23456 as VT_CY: 6 '1.2346' 1.2346
45000.75 as VT_DATE: 7 '3/15/2023 6:00:00 PM' 45000.75
"True" as VT_BOOL: 11 '-1' -1.0
-1 as VT_UI4: com_exception Variant type conversion failed: Out of present range.
4294967295 as VT_UI4: 19 '4294967295' 4294967295.0
an array: 8204 Error: Object of class variant could not be converted to string 1.0
an array that holds itself: com_exception Type mismatch.
int(4294967297)
int(6)
bool(true)
bool(true)
object(variant)#%d (0) {
}
clone: Error Trying to clone an uncloneable object of class variant
serialize: Exception Serialization of 'com' is not allowed
int(5)
float(42)
int(8)
string(7) "changed"
variant_add(1, 2): 3 '3'
variant_add("a", "b"): 8 'ab'
variant_add("1", 2): 5 '3'
variant_cat(1, 2): 8 '12'
variant_sub(1, 2.5): 5 '-1.5'
variant_mul(2 ** 31, 4): 20 '8589934592'
variant_div(7, 2): 5 '3.5'
variant_idiv(7, 2): 3 '3'
variant_mod(-7, 2): 3 '-1'
variant_pow(2, 10): 5 '1024'
variant_and(true, false): 11 '0'
variant_or(12, 3): 3 '15'
variant_xor(6, 3): 3 '5'
variant_eqv(true, true): 11 '-1'
variant_imp(false, false): 11 '-1'
variant_add(null, 1): 1 Error: Object of class variant could not be converted to string
variant_abs(-3): 3 '3'
variant_fix(-2.5): 5 '-2'
variant_int(-2.5): 5 '-3'
variant_neg(5): 3 '-5'
variant_not(0): 3 '-1'
variant_round(2.5, 0): 5 '2'
variant_round(2.675, 2): 5 '2.68'
NULL
int(0)
int(2)
int(1)
int(3)
int(0)
string(8) "80020005"
variant_sub("x", 1): 80020005 Type mismatch.
variant_mod(1, 0): 80020012 Division by zero.
int(7)
string(21) "11/15/2023 6:13:20 AM"
int(1700000000)
NULL
ValueError: variant_date_from_timestamp(): Argument #1 ($timestamp) must be a time from 1970-01-01 to 3000-12-31 in local time

Warning: com_load_typelib(): Failed to load type library Excel.Sheet in %s on line %d

Warning: com_event_sink(): The component's objects raise no events in %s on line %d
int(1)
bool(true)
bool(false)
bool(true)
bool(false)
bool(false)
class _cJpeg { /* Pictora.cJpeg */
	/* DISPID=1 */
	/* VT_I4 */
	/* The JPEG quality 1 (smallest) to 100 (best), 75 at first; setting a value outside 1 to 100 is ignored. Never fails. */
	var $Quality;

	/* DISPID=2 */
	/* returns VT_VOID */
	function SetSamplingFrequencies(
		/* VT_I4 [in] */ $H1, /* Y's horizontal factor, 1 to 4 */
		/* VT_I4 [in] */ $V1, /* Y's vertical factor, 1 to 4 */
		/* VT_I4 [in] */ $H2, /* Cb's horizontal factor, 1 to 4 */
		/* VT_I4 [in] */ $V2, /* Cb's vertical factor, 1 to 4 */
		/* VT_I4 [in] */ $H3, /* Cr's horizontal factor, 1 to 4 */
		/* VT_I4 [in] */ $V3 /* Cr's vertical factor, 1 to 4 */
	)
	{
		/* Sets how finely each colour plane is sampled: H horizontally, V vertically, for Y (brightness), Cb and Cr (colour). (2, 2, 1, 1, 1, 1), the default, halves colour resolution both ways. Raises failure 1 "Invalid Sampling Value" for a factor outside 1 to 4. */
	}

	/* DISPID=3 */
	/* returns VT_I4 */
	function SampleHDC(
		/* VT_I4 [in] */ $lHDC, /* the drawing context (a cImage's hdc) */
		/* VT_I4 [in] */ $lWidth, /* width of the area in pixels */
		/* VT_I4 [in] */ $lHeight, /* height of the area in pixels */
		/* VT_I4 [in] [optional] */ $lSrcLeft, /* x of the area's left edge in the context */
		/* VT_I4 [in] [optional] */ $lSrcTop /* y of the area's top edge in the context */
	)
	{
		/* Samples an area of a drawing context (for example a cImage's hdc) into the encoder's planes, ready for SaveFile or SaveBinary. 0 when sampled; 1 when no surface could be made (an area 0 pixels wide or high). */
	}

	/* DISPID=4 */
	/* VT_BSTR */
	/* The text of the JPEG comment written with the picture, one byte per character; empty for none. Setting a text of more than 65,535 characters raises failure 1 "Illegal Comment Length". */
	var $Comment;

	/* DISPID=5 */
	/* returns VT_I4 */
	function SaveFile(
		/* VT_BSTR [in] */ $Filename /* path of the JPEG file to write */
	)
	{
		/* Writes the sampled picture as a new JPEG file; it never replaces an existing file. 0 when written; 1 for an empty name; 2 when a file of that name exists. Other failures are raised (a missing folder: 76), and no partial file is left. */
	}

	/* DISPID=6 */
	/* returns VT_VARIANT */
	function SaveBinary()
	{
		/* The sampled picture as JPEG bytes, followed by two zero bytes. Raises its failures (9 when nothing was sampled). */
	}

}

Warning: com_print_typeinfo(): Unable to find typeinfo using the parameters supplied in %s on line %d
bool(true)
bool(false)
Quality TxtMarkFont TxtMarkWidth TxtMarkHeight MarkRotate TxtMarkItalic TxtMarkUnderline TxtMarkStrikethrough TxtMarkBond LoadSoucePic LoadImgMarkPic OutputSpic OutputBinary CropImage AddTxtMark AddImgMark AddImgMarkByPng RotateImg DebugInfo Test2 GetSourceInfo ErrorInfo CopyRight Free OnStartPage

}
bool(true)
bool(false)
string(7) "variant"
