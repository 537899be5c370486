// Plans for putting quantised coefficients into zig-zag order with byte shuffles. The
// quantiser leaves a block's 64 int16 values spread over a few vector registers in some
// fixed layout; each output register of the zig-zag order is the OR of byte shuffles of
// the registers that hold any of its values (a shuffle byte of 0x80 gives zero). Byte
// shuffles only move bytes within a 128-bit block, so with 256-bit registers each source is
// also offered with its two blocks swapped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jpeg/tables.h"

namespace pictora::jpeg {

// kBlocks: 128-bit blocks per register (1 or 2). layout[s][lane] is the natural index
// (8 * row + column) of the value in lane `lane` of source register s.
template <size_t kBlocks>
struct ZigZagShuffles {
  static constexpr size_t kLanes = 8 * kBlocks;      // int16 lanes per register
  static constexpr size_t kRegisters = 64 / kLanes;  // sources, and outputs
  struct Step {
    uint8_t source;
    bool swapped;  // take the source with its 128-bit blocks exchanged
    alignas(16 * kBlocks) uint8_t bytes[16 * kBlocks];
  };
  // At most every (source, swapped) pair for each output register.
  std::array<Step, kRegisters * kRegisters * kBlocks> steps{};
  // Steps of output register k: first[k] to first[k + 1] - 1.
  std::array<uint8_t, kRegisters + 1> first{};
};

template <size_t kBlocks>
constexpr ZigZagShuffles<kBlocks> PlanZigZagShuffles(
    const std::array<std::array<uint8_t, 8 * kBlocks>, 8 / kBlocks>& layout) {
  using Plan = ZigZagShuffles<kBlocks>;
  Plan plan{};
  size_t count = 0;
  for (size_t k = 0; k < Plan::kRegisters; ++k) {
    plan.first[k] = static_cast<uint8_t>(count);
    for (size_t s = 0; s < Plan::kRegisters; ++s) {
      for (size_t swapped = 0; swapped < kBlocks; ++swapped) {
        typename Plan::Step step{static_cast<uint8_t>(s), swapped != 0, {}};
        bool used = false;
        for (size_t lane = 0; lane < Plan::kLanes; ++lane) {
          const size_t block = lane / 8;
          const int32_t natural = kNaturalOrder[Plan::kLanes * k + lane];
          // Where the value sits in the source as offered (blocks exchanged if swapped).
          int32_t from = -1;
          for (size_t m = 0; m < Plan::kLanes; ++m) {
            if (layout[s][m] == natural) from = static_cast<int32_t>(swapped ? m ^ 8 : m);
          }
          const bool here = from >= 0 && static_cast<size_t>(from) / 8 == block;
          const auto byte = static_cast<uint8_t>(2 * (from % 8));
          step.bytes[2 * lane] = here ? byte : uint8_t{0x80};
          step.bytes[2 * lane + 1] = here ? static_cast<uint8_t>(byte + 1) : uint8_t{0x80};
          used = used || here;
        }
        if (used) plan.steps[count++] = step;
      }
    }
  }
  plan.first[Plan::kRegisters] = static_cast<uint8_t>(count);
  return plan;
}

}  // namespace pictora::jpeg
