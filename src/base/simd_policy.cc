#include "base/simd_policy.h"

#include <cstdlib>
#include <cstring>

namespace pictora {

// Read at every call, not once: tests switch it between runs of the same kernels.
bool ScalarKernelsForced() {
  const char* forced = std::getenv("PICTORA_SCALAR");
  return forced != nullptr && forced[0] != '\0' && std::strcmp(forced, "0") != 0;
}

}  // namespace pictora
