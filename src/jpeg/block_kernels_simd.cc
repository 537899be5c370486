#include "jpeg/block_kernels.h"

namespace pictora::jpeg {

BlockKernels VectorKernels() { return ScalarKernels(); }

}  // namespace pictora::jpeg
