// Text conversion. Strings are UTF-8 everywhere in the project; these helpers turn them
// into code points and back, and into the one-byte-per-character form of JPEG comments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pictora {

// Code points of a UTF-8 string. Malformed sequences become U+FFFD, one per bad byte,
// so nothing reads past the end and nothing is silently dropped.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);
std::string EncodeUtf8(char32_t code_point);
bool IsValidUtf8(std::string_view utf8);

// Number of characters (code points) a script sees in the string.
size_t CharacterCount(std::string_view utf8);

// One byte per character for code points 0 to 255; any other character is failure 6.
std::vector<uint8_t> ToLatin1(std::string_view utf8);

// UTF-8 of UTF-16 code units (a metafile's strings); an unpaired surrogate becomes U+FFFD.
std::string FromUtf16(std::u16string_view utf16);

// ASCII-only case folding, for matching member and class names without regard to case.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace pictora
