// The table of explanations and the lookup of a message in it.
#include "component/explanations.h"

#include <charconv>

namespace pictora::component {
namespace {

// Differs from the first row's message only in its ending, "---!" instead of "!". The constant is
// shared by its row in kTable and by the suffix test in Explain, so the two can't drift apart.
constexpr char kAppendedNoSource[] = "装载文件失败,请检查原文件的合法性---!";

// Each row holds a number, a message, a member and the English text. Number 0 marks a message that
// comes without a failure number, and an empty member marks a general entry. For the numbers above
// 1, the message must equal the text of DescriptionOf byte for byte, or a bare description won't
// be found. Number 1 has one row with an empty message as its general entry and further rows told
// apart by their description. Lookups take the first match, so two rows with the same number,
// message and member would hide the second.
constexpr Explanation kTable[] = {
    // ---- fixed messages and notices ----
    {0, "装载文件失败,请检查原文件的合法性!", "",
     "\"Loading failed, check that the source file is valid\": the method found no source "
     "picture. Nothing was loaded, LoadSoucePic found no file (its notice names the file and "
     "the reason), or the file is empty, holds no picture this component reads (BMP, JPEG, "
     "GIF, PNG, WebP, HEIC, AVIF, ICO/CUR, WMF, EMF), is damaged or cut short, or has more pixels "
     "than "
     "the limit allows."},
    {0, kAppendedNoSource, "",
     "\"Loading failed, check that the source file is valid\", as OutputSpic reports it: "
     "appended to the text that was there, once per failed call. The method found no source "
     "picture: nothing was loaded, LoadSoucePic found no file (its notice names the file and "
     "the reason), or the file is empty, no picture this component reads, damaged, or over "
     "the pixel limit."},
    {0, "装载文件失败,请检查水印文件的合法性!", "",
     "\"Loading failed, check that the watermark file is valid\": AddImgMark found no "
     "watermark picture. LoadImgMarkPic was not called or found no file (its notice names the "
     "file and the reason), or the file holds no picture this component reads."},
    {0, "装载文件失败,请检查路径是否正确!", "",
     "\"Loading the file failed, check that the path is right\": LoadSoucePic could not keep "
     "the file's bytes (memory ran out). A missing file does not give this message: it shows "
     "at the next method as \"check that the source file is valid\"."},
    {0, "You must pass a non-empty byte array to this function!", "",
     "Notice: a picture was to be made from bytes that were never loaded. LoadSoucePic or "
     "LoadImgMarkPic found no file (their notice just before names it and says why), or "
     "nothing was loaded before the method."},
    // ---- failure numbers and their descriptions ----
    {1, "", "",
     "The JPEG encoder refused a setting or its data; its English description says which."},
    {1, "Invalid Sampling Value", "",
     "cJpeg.SetSamplingFrequencies was given a factor outside 1 to 4."},
    {1, "Illegal Comment Length", "",
     "cJpeg.Comment was set to a text of more than 65,535 characters, more than a JPEG "
     "comment holds."},
    {1, "Bad Quantization Table", "",
     "A quantisation table entry lies outside what the encoder divides by."},
    {1, "Illegal precission in Quantization Table", "",
     "A quantisation table entry does not fit the 8 bits a baseline JPEG stores."},
    {1, "Bad Huffman Table", "",
     "The encoder could not build its Huffman tables from the sampled picture."},
    {5, "无效的过程调用或参数", "",
     "Invalid procedure call or argument: a negative width or height for the picture to make "
     "(OutputSpic, OutputBinary, CropImage)."},
    {6, "溢出", "",
     "Overflow: a number does not fit where it goes. An argument beyond its type (a Long is "
     "32 bits), a size or position that leaves 32 bits once computed, an opacity outside 0 to "
     "100, or a blending weight outside 0 to 255."},
    {7, "内存溢出", "",
     "Out of memory: a bitmap could not be made. Usually it is over the limits: more than "
     "65,535 pixels a side or more pixel memory than allowed (1 GiB unless the host lowered "
     "it); or a file of 2 GiB or more."},
    {9, "下标越界", "",
     "Subscript out of range: there was no data where data was needed. A file of 0 bytes was "
     "read, or the encoder was asked to save before anything was sampled or for an area 0 "
     "pixels wide or high (lngType outside 0 to 3, CropImage with lWidth or lHeight 0)."},
    {11, "除数为零", "",
     "Division by zero: a negative BlurValue (DebugInfo, Test2), or a computation whose "
     "divisor is zero."},
    {13, "类型不匹配", "",
     "Type mismatch: an argument cannot be converted to the parameter's type (a text that is "
     "not a number where a number is wanted, an object where a value is wanted)."},
    {52, "文件名或文件号错误", "",
     "Bad file name: the target path is empty or malformed (it ends in \"/\")."},
    {53, "文件未找到", "", "File not found: a file the method opens is not there."},
    {57, "设备 I/O 错误", "", "Device I/O error: the disk or file system failed."},
    {58, "文件已存在", "",
     "File already exists: another file took the target's name while the output was being "
     "written; it is never replaced."},
    {61, "磁盘已满", "", "Disk full: the output could not be written whole."},
    {67, "文件太多", "", "Too many files: the process has no file descriptors left."},
    {70, "拒绝的权限", "",
     "Permission denied: no right to read the file, or to write or delete in the target's "
     "folder, or the file system is read-only."},
    {75, "路径/文件访问错误", "",
     "Path/file access error: the path names a folder, a FIFO, socket or device, or a name "
     "is too long. An output never replaces what is not a file."},
    {76, "路径未找到", "", "Path not found: the folder of the target file does not exist."},
    {91, "对象变量或 With 块变量未设置", "",
     "Object variable not set: a picture the member needs is missing: the mask file of "
     "AddImgMark, the source file of DebugInfo or Test2, the picture given to "
     "cImage.CopyStdPicture, or a cImage without a bitmap."},
    {429, "ActiveX 部件不能创建对象", "",
     "Cannot create the object: the program identifier is not Pictora.Resize, Pictora.cJpeg "
     "or Pictora.cImage."},
    {438, "对象不支持该属性或方法", "",
     "The object has no such member, or the property cannot be read (Resize's properties can "
     "only be set)."},
    {448, "找不到命名参数", "",
     "Named argument not found: a keyword that is no parameter of the member (the names are "
     "the type library's, such as strOutputPic)."},
    {450, "错误的参数个数或无效的属性赋值", "",
     "Wrong number of arguments or invalid property assignment: too many or too few "
     "arguments, one given twice, or a property set with arguments."},
    {481, "无效图片", "",
     "Invalid picture: the file is there but holds no picture this component reads."},
    // ---- causes particular to a member ----
    {6, "溢出", "AddTxtMark",
     "Overflow in AddTxtMark, usually the shadow. With N = nShadeBlur + 1 passes, pass i "
     "weighs round(nShadeOpacity / 100 x round(step x i x 2.55)) with step = round(100 / N), "
     "and a weight above 255 overflows. The highest nShadeOpacity that works, by number of "
     "passes N: 1: 100, 2: 100, 3: 101, 4: 100, 5: 100, 6: 98, 7: 102, 8: 104, 9: 101, "
     "10: 100, 11: 101, 12: 104, 13: 96, 14: 102, 15: 95, 16: 104, 17: 98, 18: 92, 19: 105. "
     "Other causes: nTxtOpacity outside 0 to 100, a negative nShadeOpacity, nShadeBlur of "
     "32,766 or more, lLeft or lTop so near 2^31 that a pass's place (lLeft + dx) - i leaves "
     "32 bits, or TxtMarkHeight above 16,383."},
    {6, "溢出", "AddImgMark",
     "Overflow in AddImgMark: nOpacity outside 0 to 100, or a position that leaves 32 bits."},
    {6, "溢出", "AddImgMarkByPng",
     "Overflow in AddImgMarkByPng: nOpacity outside 0 to 100, or a position that leaves 32 "
     "bits."},
    {6, "溢出", "OutputSpic",
     "Overflow in OutputSpic: the thumbnail's size does not fit 32 bits (w or h too large, or "
     "with lngType 3 the factor times the picture's size), is not a number, or has a side "
     "above 65,500 pixels, which JPEG viewers cannot read."},
    {6, "溢出", "OutputBinary",
     "Overflow in OutputBinary: the thumbnail's size does not fit 32 bits (w or h too large, "
     "or with lngType 3 the factor times the picture's size), or has a side above 65,500 "
     "pixels."},
};

// All three keys must match exactly, including case. An empty member finds general rows only; it
// is not a wildcard. The pointer leads into the static table, so it stays valid and nobody frees
// it.
const Explanation* Find(int32_t number, std::string_view message, std::string_view member) {
  for (const Explanation& e : kTable) {
    if (e.number == number && e.message == message && e.member == member) return &e;
  }
  return nullptr;
}

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  // A text of nothing but white space has no start; substr would throw on npos.
  if (start == std::string_view::npos) return {};
  // The result is a view into the caller's text, not a copy. For "  6:x " start is 2 and the last
  // kept character is at 4, so the length is 4 - 2 + 1 = 3.
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// The text's leading number and what follows it after ":" or " - " (an error text, a
// notice), or the number alone; false for a text that does not start so.
bool SplitNumber(std::string_view text, int32_t& number, std::string_view& rest) {
  // from_chars accepts a minus sign but neither leading white space nor a plus sign, which is why
  // Explain trims first. A number beyond 32 bits comes back as an error and so counts as no
  // number.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  rest = text.substr(static_cast<size_t>(end - text.data()));
  if (rest.empty()) return true;
  // "6:溢出" leaves "溢出" in rest. Text that goes on in another way, such as "6 files", is not taken
  // for a failure number. By then number and rest have already been written, so a caller must
  // ignore them when the result is false.
  for (std::string_view separator : {":", " - "}) {
    if (rest.starts_with(separator)) {
      rest.remove_prefix(separator.size());
      return true;
    }
  }
  return false;
}

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const Explanation> Explanations() { return kTable; }

std::string Explain(int32_t number, std::string_view member) {
  // Without this, 0 would match the first fixed message in the general pass below and explain a
  // failure that never happened.
  if (number == 0) return {};
  // A cause particular to the member wins over the general one, so this pass runs first although
  // its rows stand last in the table. Explain(6, "OutputSpic") finds its own row here, while
  // Explain(6, "CropImage") has none and falls through to the general overflow entry. The member's
  // name must match in case as well.
  for (const Explanation& e : kTable) {
    if (e.number == number && e.member == member && !member.empty()) return std::string(e.english);
  }
  // A number without a row, such as 999, passes through both loops and gives an empty string.
  for (const Explanation& e : kTable) {
    // The general entry: for 1 the one without a description.
    if (e.number == number && e.member.empty() && (number != 1 || e.message.empty()))
      return std::string(e.english);
  }
  return {};
}

// Tries the readings from the most specific to the loosest: the appended message at the end of the
// text, a fixed message as the whole text, a leading number with or without a description, and
// last a description alone. The first that fits decides, and an empty string means that none did.
// The row with kAppendedNoSource must stay in the table with number 0 and an empty member, because
// the result of its lookup is used without a null check.
std::string Explain(std::string_view message, std::string_view member) {
  const std::string_view text = Trimmed(message);
  if (text.empty()) return {};
  // OutputSpic appends its message to whatever text was there.
  if (text.ends_with(kAppendedNoSource))
    return std::string(Find(0, kAppendedNoSource, "")->english);
  // Has to come before the number is split off: these messages have no number, and the search by
  // description further down skips rows with number 0.
  if (const Explanation* fixed = Find(0, text, "")) return std::string(fixed->english);
  int32_t number = 0;
  std::string_view description;
  if (!SplitNumber(text, number, description)) {
    // A description alone.
    for (const Explanation& e : kTable) {
      // The row found gives only the number, and Explain(number, member) then picks the text, so
      // "溢出" with member "AddTxtMark" gets that member's entry. Number 1 returns its own row at
      // once, since going through the number would lose which encoder failure it was.
      if (!e.message.empty() && e.message == text && e.number != 0)
        return e.number == 1 ? std::string(e.english) : Explain(e.number, member);
    }
    return {};
  }
  // Only number 1 needs its description to tell its rows apart: "1:Bad Huffman Table" finds its
  // own entry. An unknown description falls through to the general entry for 1. For other numbers
  // the description is ignored, so "6:" followed by any text is explained as 6.
  if (number == 1 && !description.empty()) {
    if (const Explanation* encoder = Find(1, description, "")) return std::string(encoder->english);
  }
  return Explain(number, member);
}

}  // namespace pictora::component
