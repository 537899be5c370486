// The extension module "pictora": the classes COM and com_exception, the function
// Pictora\LoadPicture, the ini settings of the resource limits, and notices of the
// component sent to PHP's error log.
// clang-format off
#include "extension.h"  // first: PHP's headers need php.h before them
// clang-format on

#include <syslog.h>
#include <zend_exceptions.h>

#include <ext/standard/info.h>

#include "base/notice.h"

namespace pictora::php {

zend_class_entry* com_exception_class = nullptr;

void ThrowFailure(const Failure& failure) {
  if (EG(exception)) return;  // the first failure of a call is the one reported
  zend_throw_exception(com_exception_class, failure.description().c_str(), failure.number());
}

void RegisterComExceptionClass() {
  zend_class_entry ce;
  INIT_CLASS_ENTRY(ce, "com_exception", nullptr);
  com_exception_class = zend_register_internal_class_ex(&ce, zend_ce_exception);
  com_exception_class->ce_flags |= ZEND_ACC_FINAL;
}

namespace {

// Pictora\LoadPicture($path): the picture object that cImage's CopyStdPicture takes.
ZEND_NAMED_FUNCTION(LoadPicture) {
  char* path;
  size_t length;
  ZEND_PARSE_PARAMETERS_START(1, 1)
  Z_PARAM_PATH(path, length)
  ZEND_PARSE_PARAMETERS_END();
  Guarded([&] { WrapObject(component::LoadPicture(std::string(path, length)), return_value); });
}

ZEND_BEGIN_ARG_WITH_RETURN_OBJ_INFO_EX(arginfo_load_picture, 0, 1, COM, 0)
ZEND_ARG_TYPE_INFO(0, path, IS_STRING, 0)
ZEND_END_ARG_INFO()

const zend_function_entry functions[] = {
    ZEND_RAW_FENTRY("Pictora\\LoadPicture", LoadPicture, arginfo_load_picture, 0) ZEND_FE_END};

// Notices (an empty file, ...) never wait for anyone: they go to PHP's log.
void NoticeToLog(std::string_view text) {
  php_log_err_with_severity(std::string("pictora: ").append(text).c_str(), LOG_WARNING);
}

PHP_MINIT_FUNCTION(pictora) {
  if (!RegisterLimitSettings(module_number)) return FAILURE;
  RegisterComExceptionClass();
  RegisterComClass();
  SetNoticeSink(NoticeToLog);
  return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(pictora) {
  SetNoticeSink({});
  ReleaseComClass();
  UnregisterLimitSettings(module_number);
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
}  // namespace pictora::php

zend_module_entry pictora_module_entry = {STANDARD_MODULE_HEADER,
                                          "pictora",
                                          pictora::php::functions,
                                          pictora::php::PHP_MINIT(pictora),
                                          pictora::php::PHP_MSHUTDOWN(pictora),
                                          nullptr,
                                          nullptr,
                                          pictora::php::PHP_MINFO(pictora),
                                          PICTORA_VERSION,
                                          STANDARD_MODULE_PROPERTIES};

ZEND_GET_MODULE(pictora)
