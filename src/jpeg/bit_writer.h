// The output buffer a stream is assembled in, and the bit writer of the entropy-coded
// data: bits go most significant first, a 0xFF byte is followed by a stuffed 0x00, and
// the end of a scan is padded to a whole byte with 1-bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The running state of the bit writer: where bytes go and the bits not yet written. A
// copy held in a local variable stays in registers while a block is coded; the writer's
// own copy would be reloaded after every byte stored, as a byte store may alias it.
struct BitCursor {
  uint8_t* cursor = nullptr;
  uint64_t accumulator = 0;
  int32_t pending = 0;

  // Appends the low `count` bits of value (count 0-27), most significant first.
  void Put(uint32_t value, int32_t count) {
    accumulator = (accumulator << count) | (value & ((uint64_t{1} << count) - 1));
    pending += count;
    if (pending >= 32) EmitWord();
  }
  void PutStuffed(uint8_t byte) {
    *cursor++ = byte;
    if (byte == 0xFF) *cursor++ = 0;
  }

 private:
  static bool HasFFByte(uint32_t word) {
    const uint32_t inverse = ~word;  // a 0xFF byte is a zero byte of the inverse
    return ((inverse - 0x01010101u) & ~inverse & 0x80808080u) != 0;
  }
  void EmitWord() {
    pending -= 32;
    const uint32_t word = static_cast<uint32_t>(accumulator >> pending);
    if (!HasFFByte(word)) {
      const uint32_t big_endian = __builtin_bswap32(word);
      std::memcpy(cursor, &big_endian, 4);
      cursor += 4;
      return;
    }
    for (int32_t shift = 24; shift >= 0; shift -= 8) PutStuffed(static_cast<uint8_t>(word >> shift));
  }
};

class BitWriter {
 public:
  explicit BitWriter(OutputBuffer& out) : out_(out) {}

  // Room for the codes of any one block (at most 64 codes of 27 bits, every byte stuffed).
  static constexpr size_t kBlockBound = 512;
  void ReserveBlock() {
    Sync();
    state_.cursor = start_ = out_.Reserve(kBlockBound);
  }

  // Appends the low `count` bits of value (count 0-27), most significant first. The caller
  // has called ReserveBlock before the codes of each block.
  void Put(uint32_t value, int32_t count) { state_.Put(value, count); }
  // Pads the last partial byte with 1-bits and writes everything pending.
  void Flush();

  // The state to code one block with, in a local copy, and its return afterwards.
  BitCursor Borrow() const { return state_; }
  void Return(const BitCursor& state) { state_ = state; }

 private:
  // Moves the buffer's position to what has been written.
  void Sync() {
    out_.Advance(static_cast<size_t>(state_.cursor - start_));
    start_ = state_.cursor;
  }

  OutputBuffer& out_;
  uint8_t* start_ = nullptr;
  BitCursor state_;
};

}  // namespace pictora::jpeg
