/*
 * Checked access to an array that may be unallocated: each method here throws failure 9 before it
 * dereferences the optional, so an allocated empty array passes and an unallocated one does not.
 */
#include "base/byte_array.h"

#include "base/failure.h"

namespace pictora {

int32_t ByteArray::LowerBound() const {
  if (!bytes_) throw Failure(FailureCode::kSubscriptOutOfRange);
  return 0;
}

int32_t ByteArray::UpperBound() const {
  if (!bytes_) throw Failure(FailureCode::kSubscriptOutOfRange);
  // The subtraction is signed: three bytes give 2, none give -1.
  return static_cast<int32_t>(bytes_->size()) - 1;
}

const std::vector<uint8_t>& ByteArray::vector() const {
  if (!bytes_) throw Failure(FailureCode::kSubscriptOutOfRange);
  return *bytes_;
}

std::vector<uint8_t>& ByteArray::vector() {
  if (!bytes_) throw Failure(FailureCode::kSubscriptOutOfRange);
  return *bytes_;
}

}  // namespace pictora
