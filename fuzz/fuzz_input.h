// A reader that takes numbers, choices and bytes from a fuzz input, in order, and gives
// zeros once the input is used up (so every input is a complete run).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace pictora::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }  // bytes not taken yet
  uint32_t U32(size_t bytes = 4) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes && size_ > 0; ++i, ++data_, --size_) v = v << 8 | *data_;
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(U32(1)); }
  // 0 .. count - 1.
  uint32_t Choice(uint32_t count) { return count == 0 ? 0 : U32(count <= 256 ? 1 : 4) % count; }
  int32_t Int32() { return static_cast<int32_t>(U32()); }
  // Mostly small numbers, sometimes any: sizes and offsets a script could pass.
  int32_t Number() {
    switch (Choice(4)) {
      case 0:
        return Int32();
      case 1:
        return static_cast<int32_t>(U32(2)) - 1000;
      default:
        return static_cast<int32_t>(U8()) - 16;
    }
  }
  double Double() {
    uint64_t bits = uint64_t{U32()} << 32 | U32();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // Up to `max` bytes, as they come.
  std::string Bytes(size_t max) {
    const size_t n = std::min<size_t>(Choice(static_cast<uint32_t>(max + 1)), size_);
    std::string s(reinterpret_cast<const char*>(data_), n);
    data_ += n, size_ -= n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace pictora::fuzz
