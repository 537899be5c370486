// Test helpers: the number, or the "number:description" text, of the pictora::Failure a call
// throws (0 or "" when it throws none).
#pragma once

#include <cstdint>
#include <string>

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

std::string FailureTextOf(auto&& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.ErrorText();
  }
  return "";
}

}  // namespace pictora::testing
