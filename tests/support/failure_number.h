// Test helper: the number of the pictora::Failure a call throws, or 0 when it throws none.
#pragma once

#include <cstdint>

#include "base/failure.h"

namespace pictora::testing {

int32_t FailureNumberOf(auto&& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

}  // namespace pictora::testing
