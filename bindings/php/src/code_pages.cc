#include "code_pages.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "base/text.h"

namespace pictora::php {
namespace {

struct Page {
  uint32_t number;
  const char* iconv_name;
};

constexpr std::array<Page, 31> kPages = {{
    {874, "CP874"},        {932, "CP932"},        {936, "CP936"},         {949, "CP949"},
    {950, "CP950"},        {1250, "CP1250"},      {1251, "CP1251"},       {1252, "CP1252"},
    {1253, "CP1253"},      {1254, "CP1254"},      {1255, "CP1255"},       {1256, "CP1256"},
    {1257, "CP1257"},      {1258, "CP1258"},      {20127, "ASCII"},       {20866, "KOI8-R"},
    {21866, "KOI8-U"},     {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {51932, "EUC-JP"},     {54936, "GB18030"},    {kUtf8Page, "UTF-8"},
}};

const char* IconvName(int64_t page) {
  for (const Page& p : kPages) {
    if (p.number == page) return p.iconv_name;
  }
  return nullptr;
}

// One conversion descriptor for the length of a conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts what is left of the input into `out`; false at a byte sequence it cannot
  // convert (the input then points at it), true when all is converted.
  bool Run(const char*& in, size_t& in_left, std::string& out) {
    char buffer[1024];
    while (in_left > 0) {
      char* next = buffer;
      size_t room = sizeof buffer;
      const size_t done = iconv(cd_, const_cast<char**>(&in), &in_left, &next, &room);
      out.append(buffer, static_cast<size_t>(next - buffer));
      if (done != static_cast<size_t>(-1)) continue;
      if (errno != E2BIG) return false;
    }
    char* next = buffer;
    size_t room = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &next, &room);  // the shift state back to the start
    out.append(buffer, static_cast<size_t>(next - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// The length of the UTF-8 sequence that starts `text` (1 for a byte that starts none).
size_t SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return n <= text.size() ? n : 1;
}

}  // namespace

bool IsKnownCodePage(int64_t page) { return IconvName(page) != nullptr; }

std::optional<std::string> PageToUtf8(std::string_view text, uint32_t page) {
  if (page == kUtf8Page) {
    if (IsValidUtf8(text)) return std::string(text);
    return EncodeUtf8(DecodeUtf8(text));
  }
  Converter converter("UTF-8", IconvName(page));
  if (!converter.ok()) return std::nullopt;
  std::string out;
  const char* in = text.data();
  size_t left = text.size();
  if (!converter.Run(in, left, out)) return std::nullopt;
  return out;
}

std::string Utf8ToPage(std::string_view utf8, uint32_t page) {
  std::string valid = IsValidUtf8(utf8) ? std::string(utf8) : EncodeUtf8(DecodeUtf8(utf8));
  if (page == kUtf8Page) return valid;
  Converter converter(IconvName(page), "UTF-8");
  if (!converter.ok()) return std::string(valid.size(), '?');
  std::string out;
  const char* in = valid.data();
  size_t left = valid.size();
  while (!converter.Run(in, left, out)) {
    // A character the page lacks: "?" in its place, then on with the next one.
    out += '?';
    const size_t skip = SequenceLength({in, left});
    in += skip;
    left -= skip;
  }
  return out;
}

}  // namespace pictora::php
