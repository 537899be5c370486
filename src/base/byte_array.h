// A one-dimensional byte array with lower bound 0, or unallocated (no bounds at all), as
// scripts hand them around. Asking an unallocated array for its bounds is failure 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pictora {

class ByteArray {
 public:
  ByteArray() = default;  // unallocated
  explicit ByteArray(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  ByteArray(const uint8_t* data, size_t size) : bytes_(std::vector<uint8_t>(data, data + size)) {}

  bool allocated() const { return bytes_.has_value(); }
  // Bounds as a script sees them; both fail with 9 when unallocated. An allocated empty
  // array has upper bound -1.
  int32_t LowerBound() const;
  int32_t UpperBound() const;

  size_t size() const { return bytes_ ? bytes_->size() : 0; }
  const uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
  uint8_t* data() { return bytes_ ? bytes_->data() : nullptr; }
  std::span<const uint8_t> span() const { return {data(), size()}; }
  // The vector itself; fails with 9 when unallocated.
  const std::vector<uint8_t>& vector() const;
  std::vector<uint8_t>& vector();

  void Reset() { bytes_.reset(); }
  bool operator==(const ByteArray&) const = default;

 private:
  std::optional<std::vector<uint8_t>> bytes_;
};

}  // namespace pictora
