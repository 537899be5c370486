#include "base/simd_policy.h"

#include <hwy/targets.h>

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

void ForEachVectorTarget(const std::function<void(const char* target_name)>& run) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    run(hwy::TargetName(target));
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace pictora
