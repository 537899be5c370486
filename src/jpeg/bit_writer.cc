#include "jpeg/bit_writer.h"

#include <algorithm>

namespace pictora::jpeg {

std::vector<uint8_t> OutputBuffer::Take(size_t extra) {
  bytes_.resize(position_ + extra);
  std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), bytes_.end(), 0);
  std::vector<uint8_t> out = std::move(bytes_);
  bytes_.clear();
  position_ = 0;
  return out;
}

void OutputBuffer::Grow(size_t n) {
  // A stream that outgrows its estimate gets more room instead of failing.
  bytes_.resize(std::max(position_ + n, bytes_.size() * 2));
}

void BitWriter::Flush() {
  ReserveBlock();
  const int32_t partial = state_.pending % 8;
  if (partial != 0) Put((1u << (8 - partial)) - 1, 8 - partial);
  while (state_.pending > 0) {
    state_.pending -= 8;
    state_.PutStuffed(static_cast<uint8_t>(state_.accumulator >> state_.pending));
  }
  state_.accumulator = 0;
  Sync();
}

}  // namespace pictora::jpeg
