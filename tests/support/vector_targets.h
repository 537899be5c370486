// The kernel tests' way over every vector target: each vectorised kernel is compared with
// its scalar twin on every target this machine can run, not only the one dispatch picks.
#pragma once

#include <functional>

namespace pictora {

// Runs `run` once for each vectorised target that this processor supports and the kernels
// were compiled for, with that target forced; then lets dispatch choose freely again.
void ForEachVectorTarget(const std::function<void(const char* target_name)>& run);

}  // namespace pictora
