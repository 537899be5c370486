/*
 * Coded bytes are stored through raw pointers into the buffer, whose position catches up only in
 * Sync, so Sync must run before the storage can move or the position is read.
 */
#include "jpeg/bit_writer.h"

#include <algorithm>

namespace pictora::jpeg {

std::vector<uint8_t> OutputBuffer::Take(size_t extra) {
  bytes_.resize(position_ + extra);
  // resize zeroes only the bytes it adds, so older ones past the position would otherwise survive.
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

void BitWriter::Sync(const BitCursor& state) {
  out_.Advance(static_cast<size_t>(state.cursor - start_));
  start_ = state.cursor;
}

BitCursor BitWriter::Reserved(BitCursor state) {
  Sync(state);
  // Growing may move the storage, so start, cursor and limit are all taken afresh.
  start_ = out_.Reserve(static_cast<size_t>(BitCursor::kBlockBound));
  state.cursor = start_;
  state.limit = start_ + out_.room();
  return state;
}

void BitWriter::Flush() {
  ReserveBlock();
  int32_t pending = 64 - state_.free;
  const int32_t partial = pending % 8;
  if (partial != 0) {
    // With 13 bits pending, partial is 5 and three 1-bits make 16.
    state_.Put((1u << (8 - partial)) - 1, 8 - partial);
    pending = 64 - state_.free;
  }
  while (pending > 0) {
    pending -= 8;
    state_.PutStuffed(static_cast<uint8_t>(state_.accumulator >> pending));
  }
  state_.accumulator = 0;
  state_.free = 64;
  Sync(state_);
}

}  // namespace pictora::jpeg
