/*
 * Reads the PICTORA_SCALAR switch once into a function-local static, so later changes to the
 * environment have no effect.
 */
#include "base/simd_policy.h"

#include <cstdlib>
#include <cstring>

namespace pictora {

bool ScalarKernelsForced() {
  static const bool forced = [] {
    const char* value = std::getenv("PICTORA_SCALAR");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
  }();
  return forced;
}

}  // namespace pictora
