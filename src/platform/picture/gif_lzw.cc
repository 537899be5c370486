#include "platform/picture/gif_lzw.h"

#include <vector>

namespace pictora::picture {
namespace {

constexpr int kMaxBits = 12;
constexpr int kTableSize = 1 << kMaxBits;

// Codes packed least significant bit first across the length-prefixed sub-blocks.
class CodeReader {
 public:
  CodeReader(std::span<const uint8_t> bytes, size_t pos) : bytes_(bytes), pos_(pos) {}

  // The next code of `width` bits, or -1 when the sub-blocks end first.
  int Next(int width) {
    while (count_ < width) {
      if (left_ == 0) {
        if (pos_ >= bytes_.size() || bytes_[pos_] == 0) return -1;  // the terminating block
        left_ = bytes_[pos_++];
      }
      if (pos_ >= bytes_.size()) return -1;
      bits_ |= static_cast<uint32_t>(bytes_[pos_++]) << count_;
      count_ += 8;
      --left_;
    }
    const int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    count_ -= width;
    return code;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_;
  size_t left_ = 0;  // bytes left in the current sub-block
  uint32_t bits_ = 0;
  int count_ = 0;
};

}  // namespace

bool DecodeWideGifCodes(std::span<const uint8_t> bytes, size_t pos, int min_code_size,
                        std::span<uint8_t> out) {
  if (min_code_size < 9 || min_code_size >= kMaxBits) return false;
  const int clear = 1 << min_code_size, end = clear + 1;
  // Each entry: the code of the string it extends, its last index, its first index.
  std::vector<uint16_t> prefix(kTableSize);
  std::vector<uint8_t> suffix(kTableSize), first(kTableSize);
  std::vector<uint8_t> stack(kTableSize);
  CodeReader reader(bytes, pos);
  int width = min_code_size + 1, next = clear + 2, previous = -1;
  size_t written = 0;
  while (written < out.size()) {
    const int code = reader.Next(width);
    if (code < 0 || code == end) return false;
    if (code == clear) {
      width = min_code_size + 1, next = clear + 2, previous = -1;
      continue;
    }
    if (code < clear && code > 255) return false;  // an index past any palette
    if (previous < 0) {
      if (code >= clear) return false;
      out[written++] = static_cast<uint8_t>(code);
      previous = code;
      continue;
    }
    // The string of `code`: known, or (the one case LZW allows) the entry being made now,
    // which is the previous string and its own first index.
    if (code > next || (code == next && next >= kTableSize)) return false;
    const uint8_t previous_first =
        previous < clear ? static_cast<uint8_t>(previous) : first[previous];
    const uint8_t head = code < clear   ? static_cast<uint8_t>(code)
                         : code == next ? previous_first
                                        : first[code];
    if (next < kTableSize) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = head;
      first[next] = previous_first;
      ++next;
      if (next == (1 << width) && width < kMaxBits) ++width;
    }
    size_t depth = 0;
    for (int c = code; c >= clear; c = prefix[c]) stack[depth++] = suffix[c];
    stack[depth++] = code < clear ? static_cast<uint8_t>(code) : first[code];
    while (depth > 0 && written < out.size()) out[written++] = stack[--depth];
    previous = code;
  }
  return true;
}

}  // namespace pictora::picture
