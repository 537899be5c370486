// The class COM: `new COM("Pictora.Resize")` creates an object by program identifier;
// methods are called and properties read and assigned by member name in any letter case,
// through the type library, as PHP's bridge on Windows does it. Failures are com_exception.
#include <deque>
#include <utility>
#include <vector>

#include "extension.h"
#include "members.h"

namespace pictora::php {

zend_class_entry* com_class = nullptr;

namespace {

using component::MemberKind;

// A COM instance: the object it holds (null until the constructor ran), then PHP's part.
struct ComObject {
  alignas(ObjectPtr) unsigned char holder[sizeof(ObjectPtr)];
  zend_object std;
};

zend_object_handlers com_handlers;

ComObject* Fetch(zend_object* object) {
  return reinterpret_cast<ComObject*>(reinterpret_cast<char*>(object) - XtOffsetOf(ComObject, std));
}

ObjectPtr& Held(zend_object* object) {
  return *std::launder(reinterpret_cast<ObjectPtr*>(Fetch(object)->holder));
}

// The object of an instance, or failure 91 when its constructor never ran.
component::Object& Target(zend_object* object) {
  const ObjectPtr& held = Held(object);
  if (!held) throw Failure(FailureCode::kNoObject);
  return *held;
}

zend_object* CreateComObject(zend_class_entry* ce) {
  auto* self = static_cast<ComObject*>(zend_object_alloc(sizeof(ComObject), ce));
  new (self->holder) ObjectPtr();
  zend_object_std_init(&self->std, ce);
  object_properties_init(&self->std, ce);
  self->std.handlers = &com_handlers;
  return &self->std;
}

void FreeComObject(zend_object* object) {
  Held(object).~ObjectPtr();
  zend_object_std_dtor(object);
}

std::string_view View(const zend_string* s) { return {ZSTR_VAL(s), ZSTR_LEN(s)}; }

// A call of a member as a method. Arguments passed by reference (the type library's
// by-reference parameters, given a variable) are written back after the call.
ZEND_NAMED_FUNCTION(CallMember) {
  zend_object* self = Z_OBJ_P(ZEND_THIS);
  const zend_string* name = EX(func)->common.function_name;
  const uint32_t count = ZEND_NUM_ARGS();
  zval* args = ZEND_CALL_ARG(execute_data, 1);
  Guarded([&] {
    std::deque<Variant> targets;
    std::vector<std::pair<zval*, const Variant*>> refs;
    std::vector<Variant> positional;
    positional.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      zval* arg = &args[i];
      if (!Z_ISREF_P(arg)) {
        positional.push_back(ToVariant(arg));
        continue;
      }
      refs.emplace_back(arg, &targets.emplace_back(ToVariant(arg)));
      positional.push_back(Variant::Ref(&targets.back()));
    }
    const Variant result =
        component::Invoke(Target(self), View(name), MemberKind::kMethod, positional);
    for (auto [arg, target] : refs) {
      zval value;
      FromVariant(*target, &value);
      ZEND_TRY_ASSIGN_REF_TMP(arg, &value);
    }
    FromVariant(result, return_value);
  });
}

zend_function* GetMethod(zend_object** object, zend_string* name, const zval* key) {
  if (const ObjectPtr& held = Held(*object)) {
    if (zend_function* f = FindMemberFunction(held->Interface(), name)) return f;
  }
  if (zend_function* f = zend_std_get_method(object, name, key)) return f;
  ThrowFailure(Failure(FailureCode::kNoSuchMember));
  return nullptr;
}

zval* ReadProperty(zend_object* object, zend_string* name, int, void**, zval* rv) {
  const bool read = Guarded([&] {
    FromVariant(component::Invoke(Target(object), View(name), MemberKind::kPropertyGet, {}), rv);
  });
  return read ? rv : &EG(uninitialized_zval);
}

zval* WriteProperty(zend_object* object, zend_string* name, zval* value, void**) {
  Guarded([&] {
    const Variant argument = ToVariant(value);
    component::Invoke(Target(object), View(name), MemberKind::kPropertyPut, {&argument, 1});
  });
  return value;
}

// No property has storage of its own: `$o->Quality += 1` reads, then assigns.
zval* NoPropertyPointer(zend_object*, zend_string*, int, void**) { return nullptr; }

// isset() and property_exists() say whether the member exists; nothing is called.
int HasProperty(zend_object* object, zend_string* name, int, void**) {
  const ObjectPtr& held = Held(object);
  return held && !component::FindMembers(held->Interface(), View(name)).empty();
}

void UnsetProperty(zend_object*, zend_string*, void**) {
  ThrowFailure(Failure(FailureCode::kNoSuchMember));
}

// Two instances are equal when they hold the same object.
int Compare(zval* a, zval* b) {
  ZEND_COMPARE_OBJECTS_FALLBACK(a, b);
  return Held(Z_OBJ_P(a)) == Held(Z_OBJ_P(b)) ? 0 : ZEND_UNCOMPARABLE;
}

ZEND_BEGIN_ARG_INFO_EX(arginfo_construct, 0, 0, 1)
ZEND_ARG_TYPE_INFO(0, module_name, IS_STRING, 0)
ZEND_ARG_INFO(0, server_name)
ZEND_ARG_TYPE_INFO(0, codepage, IS_LONG, 0)
ZEND_ARG_TYPE_INFO(0, typelib, IS_STRING, 0)
ZEND_END_ARG_INFO()

// new COM($module_name): the server name, code page and type library that PHP's bridge
// on Windows takes as well are accepted and not used.
ZEND_NAMED_FUNCTION(Construct) {
  zend_string* prog_id;
  zval* server = nullptr;
  zend_long codepage = 0;
  zend_string* typelib = nullptr;
  ZEND_PARSE_PARAMETERS_START(1, 4)
  Z_PARAM_STR(prog_id)
  Z_PARAM_OPTIONAL
  Z_PARAM_ZVAL(server)
  Z_PARAM_LONG(codepage)
  Z_PARAM_STR(typelib)
  ZEND_PARSE_PARAMETERS_END();
  zend_object* self = Z_OBJ_P(ZEND_THIS);
  Guarded([&] { Held(self) = component::CreateObject(View(prog_id)); });
}

const zend_function_entry com_methods[] = {
    ZEND_RAW_FENTRY("__construct", Construct, arginfo_construct, ZEND_ACC_PUBLIC) ZEND_FE_END};

}  // namespace

void RegisterComClass() {
  zend_class_entry ce;
  INIT_CLASS_ENTRY(ce, "COM", com_methods);
  com_class = zend_register_internal_class(&ce);
  com_class->ce_flags |=
      ZEND_ACC_FINAL | ZEND_ACC_NO_DYNAMIC_PROPERTIES | ZEND_ACC_NOT_SERIALIZABLE;
  com_class->create_object = CreateComObject;

  memcpy(&com_handlers, zend_get_std_object_handlers(), sizeof com_handlers);
  com_handlers.offset = XtOffsetOf(ComObject, std);
  com_handlers.free_obj = FreeComObject;
  com_handlers.clone_obj = nullptr;
  com_handlers.get_method = GetMethod;
  com_handlers.read_property = ReadProperty;
  com_handlers.write_property = WriteProperty;
  com_handlers.has_property = HasProperty;
  com_handlers.unset_property = UnsetProperty;
  com_handlers.get_property_ptr_ptr = NoPropertyPointer;
  com_handlers.compare = Compare;
  BuildMemberFunctions(com_class, CallMember);
}

void ReleaseComClass() { ReleaseMemberFunctions(); }

void WrapObject(const ObjectPtr& object, zval* out) {
  if (!object) {
    ZVAL_NULL(out);
    return;
  }
  object_init_ex(out, com_class);
  Held(Z_OBJ_P(out)) = object;
}

const ObjectPtr* ObjectOf(const zval* value) {
  if (Z_TYPE_P(value) != IS_OBJECT || Z_OBJCE_P(value) != com_class) return nullptr;
  return &Held(Z_OBJ_P(value));
}

}  // namespace pictora::php
