// The shared vocabulary every subsystem uses: failures, numeric rules, byte arrays, text.
#pragma once

#include "base/byte_array.h"
#include "base/failure.h"
#include "base/numeric.h"
#include "base/text.h"
