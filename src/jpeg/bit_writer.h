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
  // Bytes after the position that are there without growing.
  size_t room() const { return bytes_.size() - position_; }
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

// The running state of the bit writer: where bytes go, where the room made for them ends,
// and the bits not yet written. A copy held in a local variable stays in registers while
// blocks are coded; the writer's own copy would be reloaded after every byte stored, as a
// byte store may alias it.
struct BitCursor {
  // Room for the codes of any one block: at most 64 codes of 32 bits, every byte stuffed,
  // and a word of bits left over from the block before.
  static constexpr ptrdiff_t kBlockBound = 64 * 4 * 2 + 16;

  uint8_t* cursor = nullptr;
  uint8_t* limit = nullptr;
  // The pending bits are the low 64 - free bits; what lies above them is stale and is
  // shifted out before the word is written.
  uint64_t accumulator = 0;
  int32_t free = 64;

  bool HasRoomForBlock() const { return limit - cursor >= kBlockBound; }

  // Appends `count` bits (0-32), most significant first; value has no bits above them.
  void Put(uint64_t value, int32_t count) {
    free -= count;
    if (free >= 0) {
      accumulator = (accumulator << count) | value;
      return;
    }
    // The word fills up: its last bits are the high bits of value, the rest of value
    // stays pending.
    const int32_t spill = -free;
    EmitWord((accumulator << (count - spill)) | (value >> spill));
    accumulator = value;
    free += 64;
  }
  void PutStuffed(uint8_t byte) {
    *cursor++ = byte;
    if (byte == 0xFF) *cursor++ = 0;
  }

 private:
  static bool HasFFByte(uint64_t word) {
    const uint64_t inverse = ~word;  // a 0xFF byte is a zero byte of the inverse
    return ((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) != 0;
  }
  void EmitWord(uint64_t word) {
    if (!HasFFByte(word)) {
      const uint64_t big_endian = __builtin_bswap64(word);
      std::memcpy(cursor, &big_endian, 8);
      cursor += 8;
      return;
    }
    for (int32_t shift = 56; shift >= 0; shift -= 8)
      PutStuffed(static_cast<uint8_t>(word >> shift));
  }
};

class BitWriter {
 public:
  explicit BitWriter(OutputBuffer& out) : out_(out) {}

  // Makes room for the codes of one block in the writer's own state.
  void ReserveBlock() { state_ = Reserved(state_); }
  // The given state with room for the codes of one block more; the bytes it has written
  // are kept.
  BitCursor Reserved(BitCursor state);

  // Appends `count` bits (0-32) of value, most significant first, after ReserveBlock.
  void Put(uint64_t value, int32_t count) { state_.Put(value, count); }
  // Pads the last partial byte with 1-bits and writes everything pending.
  void Flush();

  // The state to code blocks with, in a local copy, and its return afterwards.
  BitCursor Borrow() const { return state_; }
  void Return(const BitCursor& state) { state_ = state; }

 private:
  // Moves the buffer's position to the end of what the state has written.
  void Sync(const BitCursor& state);

  OutputBuffer& out_;
  uint8_t* start_ = nullptr;  // where the buffer's position stood when room was last made
  BitCursor state_;
};

}  // namespace pictora::jpeg
