// The pieces of the PHP extension: values between PHP and variants, the class COM whose
// instances hold one object each, and com_exception, the one exception class.
#pragma once

#include <php.h>

#include <exception>
#include <new>

#include "base/failure.h"
#include "component/component.h"

namespace pictora::php {

using component::ObjectPtr;
using component::Variant;

extern zend_class_entry* com_class;
extern zend_class_entry* com_exception_class;

void RegisterComExceptionClass();
// The pictora.* ini settings of the resource limits, put in force; false (with a startup
// warning) when one is out of range.
bool RegisterLimitSettings(int module_number);
void UnregisterLimitSettings(int module_number);
void RegisterComClass();
void ReleaseComClass();

// A new COM instance holding `object` (null for no object) in `out`.
void WrapObject(const ObjectPtr& object, zval* out);
// The object a COM instance holds, or nullptr when `value` is no COM instance.
const ObjectPtr* ObjectOf(const zval* value);

// One PHP value as a variant: null, bool, int (a double when it does not fit 32 bits),
// float, string and COM instances; anything else is failure 13.
Variant ToVariant(const zval* value);
// A variant as a PHP value: byte arrays as binary strings, objects as COM instances.
void FromVariant(const Variant& value, zval* out);

// Throws `failure` in PHP as com_exception (code: the number; message: the description).
void ThrowFailure(const Failure& failure);

// Runs `work`, turning what it throws into a pending com_exception. Returns whether it ran
// through. No PHP call in `work` may bail out past C++ frames with live objects.
template <class Work>
bool Guarded(Work&& work) {
  try {
    work();
    return true;
  } catch (const Failure& failure) {
    ThrowFailure(failure);
  } catch (const std::bad_alloc&) {
    ThrowFailure(Failure(FailureCode::kOutOfMemory));
  } catch (const std::exception& e) {
    ThrowFailure(Failure(static_cast<int32_t>(FailureCode::kInvalidCall), e.what()));
  }
  return false;
}

}  // namespace pictora::php
