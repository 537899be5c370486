/*
 * Converts text between UTF-8, code points, Latin-1 bytes and UTF-16, and folds ASCII case.
 * DecodeOne alone judges whether UTF-8 is well formed: DecodeUtf8 puts U+FFFD where it refuses a
 * byte, and IsValidUtf8 stops there. EncodeUtf8 is the way back, and FromUtf16 joins surrogate
 * pairs before it hands its code points over.
 */
#include "base/text.h"

#include "base/failure.h"

namespace pictora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`; returns nullopt (and advances by one byte) when the
// sequence is malformed: bad lead byte, missing continuation, overlong, surrogate, > 10FFFF.
std::optional<char32_t> DecodeOne(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<uint8_t>(s[pos]);
  size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  // A sequence cut off by the end of the string is refused before its missing bytes are read.
  if (pos + len > s.size()) {
    ++pos;
    return std::nullopt;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<uint8_t>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh: C3
      // 41 gives U+FFFD and then "A".
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Smallest code point that needs each length, indexed by len. C0 80 decodes to 0, below 0x80,
  // and is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += len;
  return cp;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  // Ends for any input, since DecodeOne moves pos by at least one byte whether it succeeds or not.
  for (size_t pos = 0; pos < utf8.size();)
    out.push_back(DecodeOne(utf8, pos).value_or(kReplacement));
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();)
    if (!DecodeOne(utf8, pos)) return false;
  return true;
}

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  // Keeps the output valid UTF-8: a surrogate or a value past 10FFFF is written as U+FFFD, the
  // bytes EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) out += EncodeUtf8(cp);
  return out;
}

size_t CharacterCount(std::string_view utf8) { return DecodeUtf8(utf8).size(); }

std::vector<uint8_t> ToLatin1(std::string_view utf8) {
  std::vector<uint8_t> out;
  out.reserve(utf8.size());
  for (char32_t cp : DecodeUtf8(utf8)) {
    // Malformed UTF-8 fails here too, because it was decoded to U+FFFD.
    if (cp > 0xFF) throw Failure(FailureCode::kOverflow);
    out.push_back(static_cast<uint8_t>(cp));
  }
  return out;
}

std::string FromUtf16(std::u16string_view utf16) {
  std::u32string cps;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    cps.push_back(u);
  }
  return EncodeUtf8(cps);
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // ASCII folding keeps the length, so texts of different sizes can't match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace pictora
