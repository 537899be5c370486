// How the vectorised kernels are chosen. Every vectorised kernel has a scalar twin, which is
// the definition; a subsystem gathers its kernels into a table of functions (one table of
// scalar twins, one of vectorised ones, with the same results) and runs the table
// SelectKernels chooses once per process. Setting PICTORA_SCALAR to anything but "" or "0"
// chooses the scalar tables, which the test command does to check that both paths give
// the same results.
#pragma once

namespace pictora {

// Whether PICTORA_SCALAR forces the scalar twins; read once, at the first call.
bool ScalarKernelsForced();

// The table of `Kernels` the process runs: vector() unless the scalar twins are forced,
// chosen at the first call and the same for every later one.
template <class Kernels>
const Kernels& SelectKernels(Kernels (*scalar)(), Kernels (*vector)()) {
  static const Kernels chosen = ScalarKernelsForced() ? scalar() : vector();
  return chosen;
}

}  // namespace pictora
