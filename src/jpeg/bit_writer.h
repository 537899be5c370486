// The output buffer a stream is assembled in, and the bit writer of the entropy-coded
// data: bits go most significant first, a 0xFF byte is followed by a stuffed 0x00, and
// the end of a scan is padded to a whole byte with 1-bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictora::jpeg {

// Bytes written at a running position into a buffer that grows when it runs short.
class OutputBuffer {
 public:
  explicit OutputBuffer(size_t capacity = 0) : bytes_(capacity) {}

  size_t position() const { return position_; }
  // Makes room for at least n more bytes and returns where they go.
  uint8_t* Reserve(size_t n) {
    if (bytes_.size() - position_ < n) Grow(n);
    return bytes_.data() + position_;
  }
  void Advance(size_t n) { position_ += n; }
  void PutByte(uint8_t b) {
    *Reserve(1) = b;
    ++position_;
  }
  void PutWord(uint32_t w) {  // two bytes, big-endian
    PutByte(static_cast<uint8_t>(w >> 8));
    PutByte(static_cast<uint8_t>(w));
  }
  void PatchWord(size_t at, uint32_t w) {
    bytes_[at] = static_cast<uint8_t>(w >> 8);
    bytes_[at + 1] = static_cast<uint8_t>(w);
  }
  const uint8_t* data() const { return bytes_.data(); }
  // The bytes written so far, and `extra` zero bytes after them.
  std::vector<uint8_t> Take(size_t extra = 0);

 private:
  void Grow(size_t n);

  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

class BitWriter {
 public:
  explicit BitWriter(OutputBuffer& out) : out_(out) {}

  // Room for the codes of any one block (at most 64 codes of 27 bits, every byte stuffed).
  static constexpr size_t kBlockBound = 512;
  void ReserveBlock() {
    Sync();
    cursor_ = start_ = out_.Reserve(kBlockBound);
  }

  // Appends the low `count` bits of value (count 0-27), most significant first. The caller
  // has called ReserveBlock before the codes of each block.
  void Put(uint32_t value, int32_t count) {
    accumulator_ = (accumulator_ << count) | (value & ((uint64_t{1} << count) - 1));
    pending_ += count;
    if (pending_ >= 32) EmitWord();
  }
  // Pads the last partial byte with 1-bits and writes everything pending.
  void Flush();

 private:
  static bool HasFFByte(uint32_t word) {
    const uint32_t inverse = ~word;  // a 0xFF byte is a zero byte of the inverse
    return ((inverse - 0x01010101u) & ~inverse & 0x80808080u) != 0;
  }
  void EmitWord() {
    pending_ -= 32;
    const uint32_t word = static_cast<uint32_t>(accumulator_ >> pending_);
    if (!HasFFByte(word)) {
      cursor_[0] = static_cast<uint8_t>(word >> 24);
      cursor_[1] = static_cast<uint8_t>(word >> 16);
      cursor_[2] = static_cast<uint8_t>(word >> 8);
      cursor_[3] = static_cast<uint8_t>(word);
      cursor_ += 4;
      return;
    }
    for (int32_t shift = 24; shift >= 0; shift -= 8) PutStuffed(static_cast<uint8_t>(word >> shift));
  }
  void PutStuffed(uint8_t byte) {
    *cursor_++ = byte;
    if (byte == 0xFF) *cursor_++ = 0;
  }
  // Moves the buffer's position to what has been written.
  void Sync() {
    out_.Advance(static_cast<size_t>(cursor_ - start_));
    start_ = cursor_;
  }

  OutputBuffer& out_;
  uint8_t* cursor_ = nullptr;
  uint8_t* start_ = nullptr;
  uint64_t accumulator_ = 0;
  int32_t pending_ = 0;
};

}  // namespace pictora::jpeg
