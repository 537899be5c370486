// Large zero-filled blocks straight from the system. A picture-sized block is mapped on
// huge pages where the system offers them, so filling it costs a few dozen page faults
// instead of thousands; small blocks come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pictora {

// `bytes` zero bytes, or nullptr when memory runs out. Released with FreeZeroed and the
// same size.
void* AllocateZeroed(size_t bytes);
void FreeZeroed(void* block, size_t bytes);

struct ZeroedDeleter {
  size_t bytes = 0;
  void operator()(uint8_t* block) const { FreeZeroed(block, bytes); }
};
using ZeroedBytes = std::unique_ptr<uint8_t, ZeroedDeleter>;
// An owning pointer to `bytes` zero bytes; empty when memory runs out.
inline ZeroedBytes MakeZeroedBytes(size_t bytes) {
  return ZeroedBytes(static_cast<uint8_t*>(AllocateZeroed(bytes)), ZeroedDeleter{bytes});
}

}  // namespace pictora
