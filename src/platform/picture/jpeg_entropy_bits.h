// The bits of a JPEG scan's entropy-coded data, for the 1/8 decoder. A stuffed FF 00 is
// the data byte FF; any other FF xx is a marker, where the data stops: past it the window
// fills with zero bits, counted, so that a decode that reads into them shows as Overran().
// Reading up to the end of the bytes with no marker there counts as overrunning at once
// (libjpeg's reading ahead would meet the end and call the data cut short), and so does
// meeting FF FF (libjpeg takes FF FF 00 as a data byte). Every byte
// read is inside [data, data + size).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictora::picture {

class EntropyBits {
 public:
  EntropyBits(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  // At least 32 bits in the window after this (more than any code and its extra bits).
  void Fill() {
    while (bits_ <= 56) {
      if (!stopped_) stopped_ = !TakeByte();
      if (stopped_) {
        bits_ += 8;  // zero bits: the window is already zero below its valid bits
        padding_ += 8;
      }
    }
  }
  void FillIfLow() {
    if (bits_ >= 32) return;
    // Four plain data bytes at once when none of them is FF (the common case).
    if (end_ - next_ >= 4 && !stopped_) {
      const uint32_t four =
          uint32_t{next_[0]} << 24 | uint32_t{next_[1]} << 16 | uint32_t{next_[2]} << 8 | next_[3];
      const uint32_t inverted = ~four;
      if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
        window_ |= uint64_t{four} << (32 - bits_);
        bits_ += 32;
        next_ += 4;
        return;
      }
    }
    Fill();
  }

  // The next n bits (1 to 32) as an unsigned number, and taking them.
  uint32_t Peek(int n) const { return static_cast<uint32_t>(window_ >> (64 - n)); }
  void Skip(int n) {
    window_ <<= n;
    bits_ -= n;
  }

  // True once the decode has taken bits that are not in the data.
  bool Overran() const { return bits_ < padding_ || ended_; }

  // After the scan's last block: true when the data has not overrun, no whole data byte
  // is left (only the last byte's padding bits) and the end marker comes next. Anything
  // else there (stray bytes, fill, another segment) is left to libjpeg to judge.
  bool AtEndMarker() const {
    if (Overran() || bits_ - padding_ >= 8) return false;
    return end_ - next_ >= 2 && next_[0] == 0xFF && next_[1] == 0xD9;
  }

  // Ends a restart interval: fewer than 8 data bits may be left (the last byte's padding),
  // and the next bytes must be exactly FF, D0 + number. Then reading goes on after them.
  bool TakeRestartMarker(int number) {
    if (Overran() || bits_ - padding_ >= 8) return false;
    if (end_ - next_ < 2 || next_[0] != 0xFF || next_[1] != 0xD0 + number) return false;
    next_ += 2;
    window_ = 0;
    bits_ = padding_ = 0;
    stopped_ = false;
    return true;
  }

 private:
  // Appends one data byte; false at a marker or the end of the bytes (nothing read).
  bool TakeByte() {
    if (next_ == end_) {
      ended_ = true;
      return false;
    }
    const uint8_t byte = *next_;
    if (byte == 0xFF) {
      if (end_ - next_ < 2) {
        ended_ = true;
        return false;
      }
      // FF FF is fill before a marker, or with FF 00 after it a data byte to libjpeg:
      // left to libjpeg.
      if (next_[1] == 0xFF) ended_ = true;
      if (next_[1] != 0) return false;
      next_ += 2;
    } else {
      ++next_;
    }
    window_ |= uint64_t{byte} << (56 - bits_);
    bits_ += 8;
    return true;
  }

  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t window_ = 0;   // the next bits, from the top bit down
  int bits_ = 0;          // how many bits of the window are valid
  int padding_ = 0;       // how many of them are zero fill past the data (at its bottom)
  bool stopped_ = false;  // at a marker or the end: zero fill from here
  bool ended_ = false;    // the bytes ran out with no marker, or FF FF came
};

}  // namespace pictora::picture
