// The ini settings pictora.max_pixels, pictora.max_bitmap_bytes and pictora.max_scans: the
// component's process-wide resource limits, the same that pictora.set_limits lowers in
// Python. They are read once at startup (php.ini or -d), because the limits hold for the
// whole process and so for every request it serves; empty keeps the default.
#include "base/limits.h"

#include <charconv>
#include <string>

#include "extension.h"

namespace pictora::php {
namespace {

PHP_INI_BEGIN()
PHP_INI_ENTRY("pictora.max_pixels", "", PHP_INI_SYSTEM, nullptr)
PHP_INI_ENTRY("pictora.max_bitmap_bytes", "", PHP_INI_SYSTEM, nullptr)
PHP_INI_ENTRY("pictora.max_scans", "", PHP_INI_SYSTEM, nullptr)
PHP_INI_END()

// The setting as a number; `fallback` when it is empty, 0 when it is no whole number.
uint64_t Setting(const char* name, uint64_t fallback) {
  const std::string text = INI_STR(const_cast<char*>(name)) ? INI_STR(const_cast<char*>(name)) : "";
  if (text.empty()) return fallback;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

bool RegisterLimitSettings(int module_number) {
  if (zend_register_ini_entries(ini_entries, module_number) != SUCCESS) return false;
  const ResourceLimits now = CurrentLimits();
  if (SetLimits(Setting("pictora.max_pixels", now.max_pixels),
                Setting("pictora.max_bitmap_bytes", now.max_bitmap_bytes),
                Setting("pictora.max_scans", now.max_scans))) {
    return true;
  }
  // A site that asked for limits must not run without them: the module does not start.
  zend_error(E_CORE_WARNING,
             "pictora: each of pictora.max_pixels (at most %llu), pictora.max_bitmap_bytes (at "
             "most %llu) and pictora.max_scans (at most %u) must be a whole number from 1 to its "
             "default, or empty",
             static_cast<unsigned long long>(kDefaultLimits.max_pixels),
             static_cast<unsigned long long>(kDefaultLimits.max_bitmap_bytes),
             kDefaultLimits.max_scans);
  return false;
}

void UnregisterLimitSettings(int module_number) { zend_unregister_ini_entries(module_number); }

}  // namespace pictora::php
