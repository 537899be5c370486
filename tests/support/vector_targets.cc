/*
 * Narrows Highway's process-wide set of supported targets to a single one around each callback.
 */
#include "support/vector_targets.h"

#include <hwy/targets.h>

namespace pictora {

void ForEachVectorTarget(const std::function<void(const char* target_name)>& run) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    run(hwy::TargetName(target));
  }
  // Zero lifts the override; it does not mean "no targets".
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace pictora
