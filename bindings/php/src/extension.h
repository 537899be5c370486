// The pieces of the PHP extension: the classes `variant` (whose instances hold one value
// each, an object of the component among them), `com` and `com_exception`, values between
// PHP and variants through each object's code page, and the ini settings.
#pragma once

#include <php.h>

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "component/component.h"
#include "content.h"
#include "errors.h"

namespace pictora::php {

using component::ObjectPtr;

extern zend_class_entry* variant_class;
extern zend_class_entry* com_class;
extern zend_class_entry* com_exception_class;

void RegisterComExceptionClass();
void RegisterVariantClasses();
void ReleaseVariantClasses();
void RegisterConstants(int module_number);
extern const zend_function_entry variant_functions[];
extern const zend_function_entry com_functions[];

// ---- ini settings (settings.cc) ----
bool RegisterSettings(int module_number);  // false: a limit setting is out of range
void UnregisterSettings(int module_number);
void ApplyLimitSettings();   // the pictora.max_* settings of this request put in force
uint32_t SettingCodePage();  // com.code_page: what CP_ACP, CP_OEMCP, CP_THREAD_ACP mean
std::string_view SettingPathMap();
bool SettingPathCaseInsensitive();

// ---- variant objects (variant_class.cc) ----
struct VariantState {
  Content content;
  uint32_t code_page = 0;  // the page every string crossing the object goes through
};
// The state of a variant, com (or derived) instance; nullptr for any other value.
VariantState* StateOf(const zval* value);
VariantState& StateOf(zend_object* object);
// A new variant instance holding `content`.
void MakeVariant(Content content, uint32_t code_page, zval* out);
// The concrete page a constructor's or function's `page` stands for; com_exception
// E_INVALIDARG "Could not create <what> - invalid codepage!" for one we do not convert.
uint32_t ResolveCodePage(zend_long page, const char* what);

// ---- values (values.cc) ----
// A PHP string in `page` as UTF-8: invalid bytes give a warning and "" (as the bridge
// sends them), except in UTF-8, where they become U+FFFD.
std::string FromPage(const zend_string* text, uint32_t page);
// A PHP value as a variant: null VT_NULL, bool VT_BOOL, int VT_I8, float VT_R8, string
// VT_BSTR, array VT_ARRAY|VT_VARIANT (as long as its element count), variant instances
// their content; other objects, and arrays nested past 32 levels, DISP_E_TYPEMISMATCH.
Content FromPhp(const zval* value, uint32_t page);
// A variant as a PHP value: empty and null as null, integers as int, reals as float,
// Booleans as bool, strings in `page`; the rest (objects, byte arrays, dates, currency,
// errors, arrays) as variant instances.
void ToPhp(const Content& value, uint32_t page, zval* out);
void ToPhpString(std::string_view utf8, uint32_t page, zval* out);

// ---- member calls (calls.cc) ----
// A call of a member as a method, for the functions members.cc makes.
void CallMemberFunction(INTERNAL_FUNCTION_PARAMETERS);
zval* ReadMember(zend_object* object, zend_string* name, zval* rv);
void WriteMember(zend_object* object, zend_string* name, zval* value);

// ---- file names (paths.cc) ----
// A page's file name made ready for the component: Windows paths mapped and letter case
// resolved as the site's settings ask. `output`: a file the call writes.
std::string PrepareFileName(std::string name, bool output);

// Throws `error` in PHP as com_exception (the first failure of a call is the one kept).
void ThrowComError(const ComError& error);
// Throws a failure the component raised: DISP_E_EXCEPTION, the source and the
// "number:description" text in `code_page`, laid out for html_errors as it stands.
void ThrowRaised(std::string_view source, const Failure& failure, uint32_t code_page);

// Runs `work`, turning what it throws into a pending com_exception: a failure the
// component raised as DISP_E_EXCEPTION from `source`. Returns whether it ran through. No
// PHP call in `work` may bail out past C++ frames with live objects.
template <class Work>
bool Guarded(std::string_view source, uint32_t code_page, Work&& work) {
  try {
    work();
    return true;
  } catch (const ComError& error) {
    ThrowComError(error);
  } catch (const Failure& failure) {
    ThrowRaised(source, failure, code_page);
  } catch (const std::bad_alloc&) {
    ThrowRaised(source, Failure(FailureCode::kOutOfMemory), code_page);
  } catch (const std::exception& e) {
    ThrowRaised(source, Failure(static_cast<int32_t>(FailureCode::kInvalidCall), e.what()),
                code_page);
  }
  return false;
}

}  // namespace pictora::php
