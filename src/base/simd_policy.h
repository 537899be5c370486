// Whether the vectorised kernels stand aside for their scalar twins. The scalar code is the
// definition; setting PICTORA_SCALAR to anything but "" or "0" runs the whole component on
// it, which the test command does to check that both paths give the same results.
#pragma once

namespace pictora {

bool ScalarKernelsForced();

}  // namespace pictora
