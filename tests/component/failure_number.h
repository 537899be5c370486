// The failure number a call throws (0 when it throws none).
#pragma once

#include "base/failure.h"

namespace pictora::component {

inline int32_t FailureNumberOf(auto&& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.number();
  }
  return 0;
}

}  // namespace pictora::component
