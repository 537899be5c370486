// The extension module "pictora": PHP's COM bridge as a page sees it (the classes variant,
// com and com_exception, the bridge's constants and functions) over the component, the
// function Pictora\LoadPicture, the ini settings, and notices of the component sent to
// PHP's error log.
// clang-format off
#include "extension.h"  // first: PHP's headers need php.h before them
// clang-format on

#include <syslog.h>
#include <zend_exceptions.h>

#include <ext/standard/info.h>
#include <vector>

#include "base/notice.h"
#include "code_pages.h"
#include "image_class.h"

namespace pictora::php {

zend_class_entry* com_exception_class = nullptr;

void ThrowComError(const ComError& error) {
  if (EG(exception)) return;  // the first failure of a call is the one reported
  zend_throw_exception(com_exception_class, error.what(), static_cast<zend_long>(error.code()));
}

void ThrowRaised(std::string_view source, const Failure& failure, uint32_t code_page) {
  ThrowComError(RaisedError(Utf8ToPage(source, code_page),
                            Utf8ToPage(failure.ErrorText(), code_page), PG(html_errors)));
}

void RegisterComExceptionClass() {
  zend_class_entry ce;
  INIT_CLASS_ENTRY(ce, "com_exception", nullptr);
  com_exception_class = zend_register_internal_class_ex(&ce, zend_ce_exception);
  com_exception_class->ce_flags |= ZEND_ACC_FINAL;
}

namespace {

// Pictora\LoadPicture($path): the picture object that cImage's CopyStdPicture takes. The
// path is in the page set by com.code_page and goes through the site's path settings.
ZEND_NAMED_FUNCTION(LoadPicture) {
  zend_string* path;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_STR(path)
  ZEND_PARSE_PARAMETERS_END();
  const uint32_t page = SettingCodePage();
  Guarded("Pictora", page, [&] {
    const ObjectPtr picture = component::LoadPicture(PrepareFileName(FromPage(path, page), false));
    ToPhp(FromComponent(component::Variant::Object(picture)), page, return_value);
  });
}

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_load_picture, 0, 1, variant, 0)
ZEND_ARG_TYPE_INFO(0, path, IS_STRING, 0)
ZEND_END_ARG_INFO()

const zend_function_entry own_functions[] = {
    ZEND_RAW_FENTRY("Pictora\\LoadPicture", LoadPicture, arginfo_load_picture, 0) ZEND_FE_END};

// Notices (an empty file, an ambiguous file name, ...) never wait for anyone: they go to
// PHP's log.
void NoticeToLog(std::string_view text) {
  php_log_err_with_severity(std::string("pictora: ").append(text).c_str(), LOG_WARNING);
}

PHP_MINIT_FUNCTION(pictora) {
  if (!RegisterSettings(module_number)) return FAILURE;
  RegisterConstants(module_number);
  RegisterComExceptionClass();
  RegisterVariantClasses();
  RegisterImageClasses();
  SetNoticeSink(NoticeToLog);
  return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(pictora) {
  SetNoticeSink({});
  ReleaseVariantClasses();
  UnregisterSettings(module_number);
  return SUCCESS;
}

// The limits hold for the whole process: each request puts in force the values that hold
// for it (its FPM pool's or its site's).
PHP_RINIT_FUNCTION(pictora) {
  ApplyLimitSettings();
  return SUCCESS;
}

PHP_MINFO_FUNCTION(pictora) {
  const component::TypeLibrary& lib = component::PictoraTypeLibrary();
  php_info_print_table_start();
  php_info_print_table_row(2, "Pictora support", "enabled");
  php_info_print_table_row(2, "Type library", std::string(lib.help_text).c_str());
  php_info_print_table_end();
  DISPLAY_INI_ENTRIES();
}

}  // namespace

// The functions of every part in one list, as the module entry hands them to PHP. Made
// once when PHP loads the module, read-only afterwards.
const zend_function_entry* AllFunctions() {
  static const std::vector<zend_function_entry> all = [] {
    std::vector<zend_function_entry> list;
    for (const zend_function_entry* part : {variant_functions, com_functions, own_functions}) {
      for (; part->fname; ++part) list.push_back(*part);
    }
    list.push_back({});
    return list;
  }();
  return all.data();
}

}  // namespace pictora::php

zend_module_entry pictora_module_entry = {STANDARD_MODULE_HEADER,
                                          "pictora",
                                          nullptr,
                                          pictora::php::PHP_MINIT(pictora),
                                          pictora::php::PHP_MSHUTDOWN(pictora),
                                          pictora::php::PHP_RINIT(pictora),
                                          nullptr,
                                          pictora::php::PHP_MINFO(pictora),
                                          PICTORA_VERSION,
                                          STANDARD_MODULE_PROPERTIES};

extern "C" ZEND_DLEXPORT zend_module_entry* get_module() {
  pictora_module_entry.functions = pictora::php::AllFunctions();
  return &pictora_module_entry;
}
