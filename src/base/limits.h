// The resource limits: how large a picture the component reads, how large a bitmap it
// makes, how many scans of a JPEG it takes in. They bound what one request can cost, so
// they hold for the whole process; a host program may lower them (a site serving many
// visitors on a small machine) but never raise them past the defaults.
#pragma once

#include <cstdint>

namespace pictora {

struct ResourceLimits {
  uint64_t max_pixels = 256'000'000;              // pixels of a picture read
  uint64_t max_bitmap_bytes = uint64_t{1} << 30;  // bytes of a bitmap made
  uint32_t max_scans = 100;                       // scans of a JPEG
};

// The defaults, and the ceiling no setting may pass.
inline constexpr ResourceLimits kDefaultLimits{};

// The limits in force now (thread-safe; each field read on its own).
ResourceLimits CurrentLimits();

// Puts `limits` in force when every field lies between 1 and its default; otherwise
// changes nothing and returns false. Lowering affects what is read or made from then on.
bool SetLimits(const ResourceLimits& limits);
// The same for settings a host hands over as 64-bit numbers (ini text, script integers):
// a scan count past its default is refused before it could be narrowed to 32 bits.
bool SetLimits(uint64_t max_pixels, uint64_t max_bitmap_bytes, uint64_t max_scans);

}  // namespace pictora
