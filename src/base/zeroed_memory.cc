#include "base/zeroed_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace pictora {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this a block comes from the heap: mapping it would not save faults. From one huge
// page on a block is mapped, at the cost of rounding it up to whole huge pages.
constexpr size_t kMappedFrom = kHugePage;

size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateZeroed(size_t bytes) {
  if (bytes < kMappedFrom) return std::calloc(bytes == 0 ? 1 : bytes, 1);
  const size_t size = MappedSize(bytes);
  if (size < bytes) return nullptr;
  // One huge page more than needed, so that the block can start on a huge-page boundary;
  // the unused head and tail go back at once.
  const size_t reserved = size + kHugePage;
  void* mapped =
      mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  if (aligned > start) munmap(mapped, aligned - start);
  const size_t tail = start + reserved - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
  return block;
}

void FreeZeroed(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (bytes < kMappedFrom) {
    std::free(block);
  } else {
    munmap(block, MappedSize(bytes));
  }
}

}  // namespace pictora
