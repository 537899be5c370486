// The classes `variant` and `com` (which extends it), as PHP's COM bridge offers them. A
// variant instance holds one value of an automation type and the code page its strings
// go through; `new com("Pictora.Resize")` holds a new object of the component, and every
// object a call returns is a plain variant holding it (VT_DISPATCH). Members of a held
// object are called, read and assigned through calls.cc; a byte array (VT_ARRAY|VT_UI1)
// counts, iterates and indexes its bytes, and its string form is the bytes themselves.
// clang-format off
#include "extension.h"  // first: PHP's headers need php.h before them
// clang-format on
#include <zend_exceptions.h>
#include <zend_interfaces.h>

#include "code_pages.h"
#include "members.h"

namespace pictora::php {

zend_class_entry* variant_class = nullptr;
zend_class_entry* com_class = nullptr;

namespace {

constexpr zend_long kCpAcp = 0, kCpOemcp = 1, kCpThreadAcp = 3;

struct VariantObject {
  alignas(VariantState) unsigned char holder[sizeof(VariantState)];
  zend_object std;
};

zend_object_handlers handlers;

VariantObject* Fetch(zend_object* object) {
  return reinterpret_cast<VariantObject*>(reinterpret_cast<char*>(object) -
                                          XtOffsetOf(VariantObject, std));
}

zend_object* Create(zend_class_entry* ce) {
  auto* self = static_cast<VariantObject*>(zend_object_alloc(sizeof(VariantObject), ce));
  new (self->holder) VariantState{Content{}, SettingCodePage()};
  zend_object_std_init(&self->std, ce);
  object_properties_init(&self->std, ce);
  self->std.handlers = &handlers;
  return &self->std;
}

void Free(zend_object* object) {
  StateOf(object).~VariantState();
  zend_object_std_dtor(object);
}

bool HoldsObject(const VariantState& state) { return state.content.type == vt::kDispatch; }

zend_function* GetMethod(zend_object** object, zend_string* name, const zval* key) {
  const VariantState& state = StateOf(*object);
  if (HoldsObject(state)) {
    if (zend_function* f = FindMemberFunction(state.content.object->Interface(), name)) return f;
  }
  // Not found: the engine's "Call to undefined method" Error, as with the bridge.
  return zend_std_get_method(object, name, key);
}

const ComError NoProperties() {
  return ComError(hresult::kInvalidArg, "this variant has no properties");
}

zval* ReadProperty(zend_object* object, zend_string* name, int, void**, zval* rv) {
  if (HoldsObject(StateOf(object))) return ReadMember(object, name, rv);
  ThrowComError(NoProperties());
  return &EG(uninitialized_zval);
}

zval* WriteProperty(zend_object* object, zend_string* name, zval* value, void**) {
  if (HoldsObject(StateOf(object))) {
    WriteMember(object, name, value);
  } else {
    ThrowComError(NoProperties());
  }
  return value;
}

// No property has storage of its own: `$o->Quality += 1` reads, then assigns.
zval* NoPropertyPointer(zend_object*, zend_string*, int, void**) { return nullptr; }

// isset() says whether the name is a member; nothing is called.
int HasProperty(zend_object* object, zend_string* name, int, void**) {
  const VariantState& state = StateOf(object);
  return HoldsObject(state) && !component::FindMembers(state.content.object->Interface(),
                                                       {ZSTR_VAL(name), ZSTR_LEN(name)})
                                    .empty();
}

void UnsetProperty(zend_object*, zend_string*, void**) {
  zend_throw_error(nullptr, "Cannot delete properties from a COM object");
}

// The element an index names in a byte array or an array of variants.
size_t IndexIn(const Content& array, zval* offset) {
  if (!offset) throw ComError(hresult::kInvalidArg, "appending to variants is not supported");
  const size_t size = array.type == vt::kBytes ? array.bytes.size() : array.items.size();
  const zend_long index = zval_get_long(offset);
  if (index < 0 || static_cast<size_t>(index) >= size) {
    throw ComError(hresult::kBadIndex, "index out of bounds");
  }
  return static_cast<size_t>(index);
}

bool IsArray(const Content& c) { return c.type == vt::kBytes || c.type == vt::kVariants; }

const ComError NotAnArray(const Content& c) {
  if (c.type == vt::kDispatch) return CallError(hresult::kMemberNotFound);  // no default member
  return ComError(hresult::kInvalidArg, "this variant is not an array");
}

zval* ReadDimension(zend_object* object, zval* offset, int, zval* rv) {
  VariantState& state = StateOf(object);
  const bool read = Guarded("", state.code_page, [&] {
    if (!IsArray(state.content)) throw NotAnArray(state.content);
    const size_t i = IndexIn(state.content, offset);
    // An element is a variant of the element's type, as the bridge gives it.
    MakeVariant(state.content.type == vt::kBytes
                    ? Content::Integer(vt::kUi1, state.content.bytes.data()[i])
                    : state.content.items[i],
                state.code_page, rv);
  });
  return read ? rv : &EG(uninitialized_zval);
}

void WriteDimension(zend_object* object, zval* offset, zval* value) {
  VariantState& state = StateOf(object);
  Guarded("", state.code_page, [&] {
    if (!IsArray(state.content)) throw NotAnArray(state.content);
    const size_t i = IndexIn(state.content, offset);
    Content item = FromPhp(value, state.code_page);
    if (state.content.type == vt::kBytes) {
      state.content.bytes.data()[i] = static_cast<uint8_t>(ChangeType(item, vt::kUi1).integer);
    } else {
      state.content.items[i] = std::move(item);
    }
  });
}

int HasDimension(zend_object*, zval*, int) {
  zend_throw_error(nullptr, "Cannot check dimensions of a COM object");
  return 0;
}

void UnsetDimension(zend_object*, zval*) {
  zend_throw_error(nullptr, "Cannot delete dimensions from a COM object");
}

zend_result CountElements(zend_object* object, zend_long* count) {
  const Content& c = StateOf(object).content;
  if (!IsArray(c)) return FAILURE;
  *count = static_cast<zend_long>(c.type == vt::kBytes ? c.bytes.size() : c.items.size());
  return SUCCESS;
}

// The string form: a byte array's bytes as they are, anything else converted to a string
// and then into the object's code page.
bool StringForm(const VariantState& state, zval* out) {
  const Content& c = state.content;
  if (c.type == vt::kBytes) {
    ZVAL_STRINGL(out, reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    return true;
  }
  try {
    ToPhpString(ChangeType(c, vt::kBstr).text, state.code_page, out);
    return true;
  } catch (const ComError&) {
    return false;
  }
}

zend_result Cast(zend_object* object, zval* out, int type) {
  const VariantState& state = StateOf(object);
  try {
    switch (type) {
      case IS_STRING:
        return StringForm(state, out) ? SUCCESS : FAILURE;
      case IS_LONG:
        ZVAL_LONG(out, ChangeType(state.content, vt::kI8).integer);
        return SUCCESS;
      case IS_DOUBLE:
        ZVAL_DOUBLE(out, ChangeType(state.content, vt::kR8).real);
        return SUCCESS;
      case _IS_BOOL:
        ZVAL_BOOL(out, ChangeType(state.content, vt::kBool).integer != 0);
        return SUCCESS;
      case _IS_NUMBER: {
        // A string of a whole number is that integer, as PHP reads numeric strings.
        if (state.content.type == vt::kBstr) {
          try {
            ZVAL_LONG(out, ChangeType(state.content, vt::kI8).integer);
            return SUCCESS;
          } catch (const ComError&) {
          }
        }
        const Number n = NumberOf(state.content);
        if (n.real) {
          ZVAL_DOUBLE(out, n.value);
        } else {
          ZVAL_LONG(out, n.integer);
        }
        return SUCCESS;
      }
      default:
        return FAILURE;
    }
  } catch (const ComError&) {
    if (type != _IS_BOOL) return FAILURE;
    ZVAL_TRUE(out);  // an object that converts to nothing is true, as any object is
    return SUCCESS;
  }
}

// Variants holding objects are equal when they hold the same object; other variants
// compare by their values.
int Compare(zval* a, zval* b) {
  ZEND_COMPARE_OBJECTS_FALLBACK(a, b);
  const Content& x = StateOf(Z_OBJ_P(a)).content;
  const Content& y = StateOf(Z_OBJ_P(b)).content;
  if (x.type == vt::kDispatch || y.type == vt::kDispatch) {
    return x.object == y.object ? 0 : ZEND_UNCOMPARABLE;
  }
  zval left, right;
  if (Cast(Z_OBJ_P(a), &left, _IS_NUMBER) == SUCCESS &&
      Cast(Z_OBJ_P(b), &right, _IS_NUMBER) == SUCCESS) {
    return zend_compare(&left, &right);
  }
  if (!StringForm(StateOf(Z_OBJ_P(a)), &left)) return ZEND_UNCOMPARABLE;
  if (!StringForm(StateOf(Z_OBJ_P(b)), &right)) {
    zval_ptr_dtor(&left);
    return ZEND_UNCOMPARABLE;
  }
  const int result = zend_compare(&left, &right);
  zval_ptr_dtor(&left);
  zval_ptr_dtor(&right);
  return result;
}

// ---- foreach over an array variant: a copy of it, keys from 0 ----

struct ArrayIterator {
  zend_object_iterator it;
  Content array;
  uint32_t code_page;
  size_t position;
  zval current;
};

ArrayIterator* IteratorOf(zend_object_iterator* it) { return reinterpret_cast<ArrayIterator*>(it); }

size_t Size(const Content& c) { return c.type == vt::kBytes ? c.bytes.size() : c.items.size(); }

void IteratorDtor(zend_object_iterator* it) {
  ArrayIterator* self = IteratorOf(it);
  zval_ptr_dtor(&self->current);
  zval_ptr_dtor(&it->data);
  self->array.~Content();
}

int IteratorValid(zend_object_iterator* it) {
  ArrayIterator* self = IteratorOf(it);
  return self->position < Size(self->array) ? SUCCESS : FAILURE;
}

zval* IteratorCurrent(zend_object_iterator* it) {
  ArrayIterator* self = IteratorOf(it);
  zval_ptr_dtor(&self->current);
  ZVAL_UNDEF(&self->current);
  if (self->array.type == vt::kBytes) {
    ZVAL_LONG(&self->current, self->array.bytes.data()[self->position]);  // a plain int
  } else {
    ToPhp(self->array.items[self->position], self->code_page, &self->current);
  }
  return &self->current;
}

void IteratorKey(zend_object_iterator* it, zval* key) {
  ZVAL_LONG(key, static_cast<zend_long>(IteratorOf(it)->position));
}

void IteratorNext(zend_object_iterator* it) { ++IteratorOf(it)->position; }
void IteratorRewind(zend_object_iterator* it) { IteratorOf(it)->position = 0; }

const zend_object_iterator_funcs iterator_funcs = {IteratorDtor, IteratorValid, IteratorCurrent,
                                                   IteratorKey,  IteratorNext,  IteratorRewind,
                                                   nullptr,      nullptr};

zend_object_iterator* GetIterator(zend_class_entry*, zval* object, int by_ref) {
  if (by_ref) {
    zend_throw_error(nullptr, "An iterator cannot be used with foreach by reference");
    return nullptr;
  }
  const VariantState& state = *StateOf(object);
  if (!IsArray(state.content)) {
    // The component's objects have no enumerator; the engine says so for them.
    if (!HoldsObject(state))
      php_error_docref(nullptr, E_WARNING, "variant is not an object or array");
    return nullptr;
  }
  auto* self = static_cast<ArrayIterator*>(emalloc(sizeof(ArrayIterator)));
  zend_iterator_init(&self->it);
  ZVAL_OBJ_COPY(&self->it.data, Z_OBJ_P(object));
  self->it.funcs = &iterator_funcs;
  new (&self->array) Content(state.content);
  self->code_page = state.code_page;
  self->position = 0;
  ZVAL_UNDEF(&self->current);
  return &self->it;
}

// ---- constructors and __toString ----

ZEND_BEGIN_ARG_INFO_EX(arginfo_variant_construct, 0, 0, 0)
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, value, IS_MIXED, 0, "null")
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, type, IS_LONG, 0, "VT_EMPTY")
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, codepage, IS_LONG, 0, "CP_ACP")
ZEND_END_ARG_INFO()

// new variant($value = null, $type = VT_EMPTY, $codepage = CP_ACP)
ZEND_NAMED_FUNCTION(VariantConstruct) {
  zval* value = nullptr;
  zend_long type = vt::kEmpty;
  zend_long page = kCpAcp;
  ZEND_PARSE_PARAMETERS_START(0, 3)
  Z_PARAM_OPTIONAL
  Z_PARAM_ZVAL(value)
  Z_PARAM_LONG(type)
  Z_PARAM_LONG(page)
  ZEND_PARSE_PARAMETERS_END();
  VariantState& state = StateOf(Z_OBJ_P(ZEND_THIS));
  Guarded("", state.code_page, [&] {
    const uint32_t code_page = ResolveCodePage(page, "variant");
    if (!value) return;  // no arguments: VT_EMPTY
    Content content = FromPhp(value, code_page);
    if (ZEND_NUM_ARGS() >= 2 && type != content.type) {
      content = ConvertForPage(content, type);
    }
    state.content = std::move(content);
    state.code_page = code_page;
  });
}

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_to_string, 0, 0, IS_STRING, 0)
ZEND_END_ARG_INFO()

ZEND_NAMED_FUNCTION(VariantToString) {
  ZEND_PARSE_PARAMETERS_NONE();
  if (!StringForm(StateOf(Z_OBJ_P(ZEND_THIS)), return_value)) {
    zend_throw_error(nullptr, "Object of class %s could not be converted to string",
                     ZSTR_VAL(Z_OBJCE_P(ZEND_THIS)->name));
  }
}

ZEND_BEGIN_ARG_INFO_EX(arginfo_com_construct, 0, 0, 1)
ZEND_ARG_TYPE_INFO(0, module_name, IS_STRING, 0)
ZEND_ARG_TYPE_MASK(0, server_name, MAY_BE_ARRAY | MAY_BE_STRING | MAY_BE_NULL, "null")
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, codepage, IS_LONG, 0, "CP_ACP")
ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, typelib, IS_STRING, 0, "\"\"")
ZEND_END_ARG_INFO()

// new com($module_name, $server_name = null, $codepage = CP_ACP, $typelib = ""): creates
// the component's object by program identifier. Remote creation is refused, as the bridge
// refuses it while com.allow_dcom is off; the type library is the component's own.
ZEND_NAMED_FUNCTION(ComConstruct) {
  zend_string* name;
  zval* server = nullptr;
  zend_long page = kCpAcp;
  zend_string* typelib = nullptr;
  ZEND_PARSE_PARAMETERS_START(1, 4)
  Z_PARAM_STR(name)
  Z_PARAM_OPTIONAL
  Z_PARAM_ZVAL(server)
  Z_PARAM_LONG(page)
  Z_PARAM_STR(typelib)
  ZEND_PARSE_PARAMETERS_END();
  VariantState& state = StateOf(Z_OBJ_P(ZEND_THIS));
  Guarded("", state.code_page, [&] {
    if (server && Z_TYPE_P(server) != IS_NULL) {
      throw ComError(hresult::kDcomDisabled,
                     "DCOM has been disabled by your administrator [com.allow_dcom=0]");
    }
    const uint32_t code_page = ResolveCodePage(page, "COM object");
    ObjectPtr object;
    try {
      object = component::CreateObject(FromPage(name, code_page));
    } catch (const Failure&) {
      throw CreateError({ZSTR_VAL(name), ZSTR_LEN(name)}, hresult::kSyntax);
    }
    state.content = Content::Of(vt::kDispatch);
    state.content.object = std::move(object);
    state.code_page = code_page;
  });
}

const zend_function_entry variant_methods[] = {
    ZEND_RAW_FENTRY("__construct", VariantConstruct, arginfo_variant_construct, ZEND_ACC_PUBLIC)
        ZEND_RAW_FENTRY("__toString", VariantToString, arginfo_to_string, ZEND_ACC_PUBLIC)
            ZEND_FE_END};

const zend_function_entry com_methods[] = {ZEND_RAW_FENTRY(
    "__construct", ComConstruct, arginfo_com_construct, ZEND_ACC_PUBLIC) ZEND_FE_END};

}  // namespace

VariantState& StateOf(zend_object* object) {
  return *std::launder(reinterpret_cast<VariantState*>(Fetch(object)->holder));
}

VariantState* StateOf(const zval* value) {
  if (Z_TYPE_P(value) != IS_OBJECT || !instanceof_function(Z_OBJCE_P(value), variant_class)) {
    return nullptr;
  }
  return &StateOf(Z_OBJ_P(value));
}

void MakeVariant(Content content, uint32_t code_page, zval* out) {
  object_init_ex(out, variant_class);
  VariantState& state = StateOf(Z_OBJ_P(out));
  state.content = std::move(content);
  state.code_page = code_page;
}

uint32_t ResolveCodePage(zend_long page, const char* what) {
  if (page == kCpAcp || page == kCpOemcp || page == kCpThreadAcp) return SettingCodePage();
  if (!IsKnownCodePage(page)) {
    throw ComError(hresult::kInvalidArg,
                   std::string("Could not create ") + what + " - invalid codepage!");
  }
  return static_cast<uint32_t>(page);
}

void RegisterVariantClasses() {
  zend_class_entry ce;
  INIT_CLASS_ENTRY(ce, "variant", variant_methods);
  variant_class = zend_register_internal_class(&ce);
  variant_class->ce_flags |= ZEND_ACC_NO_DYNAMIC_PROPERTIES | ZEND_ACC_NOT_SERIALIZABLE;
  variant_class->create_object = Create;
  variant_class->get_iterator = GetIterator;

  INIT_CLASS_ENTRY(ce, "com", com_methods);
  com_class = zend_register_internal_class_ex(&ce, variant_class);
  com_class->ce_flags |= ZEND_ACC_NO_DYNAMIC_PROPERTIES | ZEND_ACC_NOT_SERIALIZABLE;
  com_class->create_object = Create;
  com_class->get_iterator = GetIterator;

  memcpy(&handlers, zend_get_std_object_handlers(), sizeof handlers);
  handlers.offset = XtOffsetOf(VariantObject, std);
  handlers.free_obj = Free;
  handlers.clone_obj = nullptr;
  handlers.get_method = GetMethod;
  handlers.read_property = ReadProperty;
  handlers.write_property = WriteProperty;
  handlers.has_property = HasProperty;
  handlers.unset_property = UnsetProperty;
  handlers.get_property_ptr_ptr = NoPropertyPointer;
  handlers.read_dimension = ReadDimension;
  handlers.write_dimension = WriteDimension;
  handlers.has_dimension = HasDimension;
  handlers.unset_dimension = UnsetDimension;
  handlers.count_elements = CountElements;
  handlers.cast_object = Cast;
  handlers.compare = Compare;
  BuildMemberFunctions(variant_class, CallMemberFunction);
}

void ReleaseVariantClasses() { ReleaseMemberFunctions(); }

}  // namespace pictora::php
