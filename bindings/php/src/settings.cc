// The ini settings. Each one is checked and stored by its on-modify handler, so that a
// value given for one FPM pool (php_admin_value) or one Apache site, which PHP puts in
// force when a worker starts or a request begins and takes back when it ends, holds for
// exactly those requests; the resource limits, which are process-wide, are put in force
// at the start of every request from the values that hold for it.
//
//   com.code_page          (any level; default empty = 65001)  the page that CP_ACP,
//                          CP_OEMCP and CP_THREAD_ACP stand for: the constructors'
//                          default and what the variant_* functions convert with. One
//                          of the pages the extension converts (936 GBK, 54936 GB18030,
//                          950 Big5, 932 Shift-JIS, 949, 874, 1250-1258, 20127, 20866,
//                          21866, 28591-28599, 28603, 28605, 51932, 65001).
//   pictora.path_map       (php.ini, pool or site config, .htaccess; not ini_set;
//                          default empty = off)  Windows prefixes mapped to Linux
//                          folders, "D:\web=/srv/web;C:\upload=/srv/upload": when set,
//                          file-name arguments have backslashes turned into slashes and
//                          a leading mapped prefix (letter case ignored) replaced.
//   pictora.path_case      (as pictora.path_map; default empty = exact)  "insensitive":
//                          a file name not found as given is looked up folder by folder
//                          without regard to letter case (ASCII letters); two entries of
//                          one folder that both match are refused with a notice in the
//                          log naming them. For a file written only its folders are.
//   pictora.max_pixels, pictora.max_bitmap_bytes, pictora.max_scans
//                          (php.ini, pool or site php_admin_value; default empty = the
//                          component's 256000000, 1073741824 and 100)  lower the
//                          resource limits; a whole number from 1 to the default. A
//                          value out of range in php.ini keeps the module from starting;
//                          later, it is refused and the value before it holds.
// A code page or path value php.ini gives that is refused gives a startup warning and the
// default (UTF-8, literal names) stays in force; given later, the value before it holds.
#include <charconv>

#include "base/limits.h"
#include "code_pages.h"
#include "extension.h"
#include "paths.h"

namespace pictora::php {
namespace {

struct Settings {
  uint32_t code_page = kUtf8Page;
  std::string_view path_map;
  bool path_case_insensitive = false;
  uint64_t limits[3] = {kDefaultLimits.max_pixels, kDefaultLimits.max_bitmap_bytes,
                        kDefaultLimits.max_scans};
};

// What the settings hold in this process for the request being served. PHP calls the
// handlers on its one request thread (the module is built for PHP without threads).
Settings settings;

std::string_view View(const zend_string* s) {
  return s ? std::string_view(ZSTR_VAL(s), ZSTR_LEN(s)) : std::string_view();
}

constexpr const char* kLimitNames[3] = {"pictora.max_pixels", "pictora.max_bitmap_bytes",
                                        "pictora.max_scans"};

// A limit setting: empty for the default, else a whole number from 1 to the default.
std::optional<uint64_t> ParseLimit(std::string_view text, size_t which) {
  const uint64_t ceiling = kDefaultLimits.max_pixels * (which == 0) +
                           kDefaultLimits.max_bitmap_bytes * (which == 1) +
                           kDefaultLimits.max_scans * (which == 2);
  if (text.empty()) return ceiling;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > ceiling) return std::nullopt;
  return value;
}

ZEND_INI_MH(OnCodePage) {
  const std::string_view text = View(new_value);
  if (text.empty()) {
    settings.code_page = kUtf8Page;
    return SUCCESS;
  }
  int64_t page = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
  if (error != std::errc() || end != text.data() + text.size() || !IsKnownCodePage(page)) {
    return FAILURE;
  }
  settings.code_page = static_cast<uint32_t>(page);
  return SUCCESS;
}

ZEND_INI_MH(OnPathMap) {
  if (!ParsePathMap(View(new_value))) return FAILURE;
  settings.path_map = View(new_value);  // the engine keeps the string while it holds
  return SUCCESS;
}

ZEND_INI_MH(OnPathCase) {
  const std::string_view text = View(new_value);
  if (text != "" && text != "exact" && text != "insensitive") return FAILURE;
  settings.path_case_insensitive = text == "insensitive";
  return SUCCESS;
}

ZEND_INI_MH(OnLimit) {
  const auto which = reinterpret_cast<uintptr_t>(mh_arg1);
  const std::optional<uint64_t> value = ParseLimit(View(new_value), which);
  if (!value) return FAILURE;
  settings.limits[which] = *value;
  return SUCCESS;
}

PHP_INI_BEGIN()
PHP_INI_ENTRY("com.code_page", "", PHP_INI_ALL, OnCodePage)
PHP_INI_ENTRY("pictora.path_map", "", PHP_INI_PERDIR, OnPathMap)
PHP_INI_ENTRY("pictora.path_case", "", PHP_INI_PERDIR, OnPathCase)
PHP_INI_ENTRY1("pictora.max_pixels", "", PHP_INI_SYSTEM, OnLimit, reinterpret_cast<void*>(0))
PHP_INI_ENTRY1("pictora.max_bitmap_bytes", "", PHP_INI_SYSTEM, OnLimit, reinterpret_cast<void*>(1))
PHP_INI_ENTRY1("pictora.max_scans", "", PHP_INI_SYSTEM, OnLimit, reinterpret_cast<void*>(2))
PHP_INI_END()

}  // namespace

bool RegisterSettings(int module_number) {
  if (zend_register_ini_entries(ini_entries, module_number) != SUCCESS) return false;
  // A site that asked for limits must not run without them: a value php.ini gives that
  // the handler refused keeps the module from starting.
  bool valid = true;
  for (size_t i = 0; i < 3; ++i) {
    const zval* given = zend_get_configuration_directive(
        zend_string_init_interned(kLimitNames[i], strlen(kLimitNames[i]), 1));
    if (given && Z_TYPE_P(given) == IS_STRING && !ParseLimit(View(Z_STR_P(given)), i)) {
      valid = false;
    }
  }
  // A code page or path setting php.ini gives that is refused leaves the default (UTF-8,
  // literal names) in force; say so.
  for (const char* name : {"com.code_page", "pictora.path_map", "pictora.path_case"}) {
    const zval* given =
        zend_get_configuration_directive(zend_string_init_interned(name, strlen(name), 1));
    const char* in_force = zend_ini_string_ex(const_cast<char*>(name), strlen(name), 0, nullptr);
    if (given && Z_TYPE_P(given) == IS_STRING && in_force &&
        Z_STRVAL_P(given) != std::string_view(in_force)) {
      zend_error(E_CORE_WARNING, "pictora: %s \"%s\" is not valid and is not used", name,
                 Z_STRVAL_P(given));
    }
  }
  if (valid) {
    ApplyLimitSettings();
    return true;
  }
  zend_error(E_CORE_WARNING,
             "pictora: each of pictora.max_pixels (at most %llu), pictora.max_bitmap_bytes (at "
             "most %llu) and pictora.max_scans (at most %u) must be a whole number from 1 to its "
             "default, or empty",
             static_cast<unsigned long long>(kDefaultLimits.max_pixels),
             static_cast<unsigned long long>(kDefaultLimits.max_bitmap_bytes),
             kDefaultLimits.max_scans);
  return false;
}

void UnregisterSettings(int module_number) { zend_unregister_ini_entries(module_number); }

void ApplyLimitSettings() { SetLimits(settings.limits[0], settings.limits[1], settings.limits[2]); }

uint32_t SettingCodePage() { return settings.code_page; }
std::string_view SettingPathMap() { return settings.path_map; }
bool SettingPathCaseInsensitive() { return settings.path_case_insensitive; }

}  // namespace pictora::php
