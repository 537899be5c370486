// Pictora\Image, Pictora\Shadow, Pictora\DecodeError and Pictora\LimitError, made from the
// pipeline's table of operations: each operation becomes a method in camelCase whose
// parameters (names for named arguments, defaults for the ones left out) come from the
// table, and one handler binds a call's arguments by the table's kinds.
// clang-format off
#include "extension.h"  // first: PHP's headers need php.h before them
// clang-format on

#include "image_class.h"

#include <zend_exceptions.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "pipeline/table.h"

namespace pictora::php {
namespace {

namespace pl = pictora::pipeline;

// The class entries are filled in by RegisterImageClasses at module startup. Afterwards
// ReturnImage creates objects from them, ToValue checks arguments against them and Throw picks its
// exception class from them.
zend_class_entry* image_class = nullptr;
zend_class_entry* shadow_class = nullptr;
zend_class_entry* decode_error_class = nullptr;
zend_class_entry* limit_error_class = nullptr;
// Objects keep a pointer to their handler table, so the two tables have static storage and outlive
// the objects that use them.
zend_object_handlers image_handlers;
zend_object_handlers shadow_handlers;

// The value a PHP object holds, in front of its zend_object.
template <class T>
struct Holder {
  // Owned by the object and deleted in Free. `std` has to stay the last member, because the engine
  // lays out an object's property slots past the end of zend_object.
  T* value;
  zend_object std;
};

// Steps back from the zend_object the engine passes around to the Holder that contains it: if
// `std` sits 8 bytes into the Holder, the result is 8 bytes below `object`. This holds only for
// objects made by Create with the same T, so the class must be known before the call.
template <class T>
Holder<T>* HolderOf(zend_object* object) {
  return reinterpret_cast<Holder<T>*>(reinterpret_cast<char*>(object) - XtOffsetOf(Holder<T>, std));
}

// Allocates the Holder and the class's property slots as one block and leaves `value` null. For an
// image it stays null until ReturnImage fills it; a shadow gets its value at once from its
// create_object.
template <class T>
zend_object* Create(zend_class_entry* ce, zend_object_handlers* handlers) {
  auto* h =
      static_cast<Holder<T>*>(ecalloc(1, sizeof(Holder<T>) + zend_object_properties_size(ce)));
  zend_object_std_init(&h->std, ce);
  object_properties_init(&h->std, ce);
  h->std.handlers = handlers;
  h->value = nullptr;
  return &h->std;
}

// Releases the contents only. The engine frees the block itself afterwards and finds its start
// through the handlers' `offset`. Deleting a null `value`, as in an image that was not opened,
// does nothing.
template <class T>
void Free(zend_object* object) {
  delete HolderOf<T>(object)->value;
  zend_object_std_dtor(object);
}

// Being noreturn, it can end a switch case in ToValue without a break or a return after it.
[[noreturn]] void Raise(pl::ErrorKind kind, const std::string& message) {
  throw pl::Error(kind, message);
}

void Throw(const pl::Error& e) {
  // The first failure is the one the caller sees; a later one does not replace or chain onto an
  // exception already pending.
  if (EG(exception)) return;
  switch (e.kind()) {
    case pl::ErrorKind::kDecode:
      zend_throw_exception(decode_error_class, e.what(), 0);
      return;
    case pl::ErrorKind::kLimit:
      zend_throw_exception(limit_error_class, e.what(), 0);
      return;
    case pl::ErrorKind::kValue:
      // The message goes through "%s" because it may hold text with percent signs, which must not
      // be read as format directives.
      zend_value_error("%s", e.what());
      return;
    case pl::ErrorKind::kType:
      zend_type_error("%s", e.what());
      return;
    case pl::ErrorKind::kFile:
      // File failures use PHP's plain Exception and carry the operating system's error number as
      // the exception code, so a script can read it with getCode().
      zend_throw_exception(zend_ce_exception, e.what(), e.os_error());
      return;
  }
}

// Runs `work`, turning the pipeline's failures into PHP exceptions.
template <class Work>
void Guard(Work&& work) {
  // C++ exceptions must not unwind through the engine's C frames, so handlers do their work inside
  // this. The bad_alloc clause has to come before std::exception, its base class; that way running
  // out of memory reaches the script as a LimitError and not as a general Error.
  try {
    work();
  } catch (const pl::Error& e) {
    Throw(e);
  } catch (const std::bad_alloc&) {
    Throw(pl::Error(pl::ErrorKind::kLimit, "out of memory"));
  } catch (const std::exception& e) {
    if (!EG(exception)) zend_throw_error(nullptr, "%s", e.what());
  }
}

// Gives a reference to the image the object owns, valid while that object lives. An object made
// without open, fromBytes or an operation's result has a null `value` and is refused here, so
// callers need no null check.
const pl::Image& ImageOf(zval* value) {
  pl::Image* image = HolderOf<pl::Image>(Z_OBJ_P(value))->value;
  if (image == nullptr) Raise(pl::ErrorKind::kValue, "the Pictora\\Image was not opened");
  return *image;
}

// Every image handed to PHP becomes a new object that owns its own pl::Image; the object a method
// was called on is not changed.
void ReturnImage(pl::Image image, zval* out) {
  object_init_ex(out, image_class);
  HolderOf<pl::Image>(Z_OBJ_P(out))->value = new pl::Image(std::move(image));
}

// Turns a PHP list into a colour, with alpha 255 when only three components are given: [255, 128,
// 0] becomes 255, 128, 0, 255.
pl::Colour ToColour(zval* v, const pl::ParamSpec& p) {
  if (Z_TYPE_P(v) != IS_ARRAY)
    Raise(pl::ErrorKind::kType, p.name + " must be an array [r, g, b] or [r, g, b, a]");
  HashTable* array = Z_ARRVAL_P(v);
  const uint32_t n = zend_hash_num_elements(array);
  if (n != 3 && n != 4) Raise(pl::ErrorKind::kValue, p.name + " must have 3 or 4 components");
  uint8_t c[4] = {0, 0, 0, 255};
  for (uint32_t i = 0; i < n; ++i) {
    // Components are looked up by the integer keys 0 to n-1, so ['r' => 1, 'g' => 2, 'b' => 3]
    // passes the count check but fails here at key 0.
    zval* item = zend_hash_index_find(array, i);
    if (item == nullptr || Z_TYPE_P(item) != IS_LONG)
      Raise(pl::ErrorKind::kType, p.name + " components must be integers");
    // The range is checked before the cast to uint8_t, which would otherwise wrap 256 to 0 without
    // notice.
    if (Z_LVAL_P(item) < 0 || Z_LVAL_P(item) > 255)
      Raise(pl::ErrorKind::kValue, p.name + " components are 0 to 255");
    c[i] = static_cast<uint8_t>(Z_LVAL_P(item));
  }
  return pl::Colour{c[0], c[1], c[2], c[3]};
}

// One PHP argument as the table's kind asks.
pl::Value ToValue(zval* v, const pl::ParamSpec& p) {
  // An argument may arrive as a PHP reference; the type tests below need the value behind it.
  ZVAL_DEREF(v);
  // Null is settled before the kinds are looked at: a nullable parameter yields monostate, the
  // others a TypeError, so no case below meets a null.
  if (Z_TYPE_P(v) == IS_NULL) {
    if (!p.nullable) Raise(pl::ErrorKind::kType, p.name + " cannot be null");
    return std::monostate{};
  }
  switch (p.kind) {
    case pl::ParamKind::kInt:
      // Types are matched strictly, without PHP's usual juggling: "5" or 5.0 is refused for an
      // int. A kNumber parameter also takes an int and widens it to double.
      if (Z_TYPE_P(v) != IS_LONG) Raise(pl::ErrorKind::kType, p.name + " must be an int");
      return static_cast<int64_t>(Z_LVAL_P(v));
    case pl::ParamKind::kNumber:
      if (Z_TYPE_P(v) == IS_LONG) return static_cast<double>(Z_LVAL_P(v));
      if (Z_TYPE_P(v) != IS_DOUBLE) Raise(pl::ErrorKind::kType, p.name + " must be a number");
      return Z_DVAL_P(v);
    case pl::ParamKind::kBool:
      if (Z_TYPE_P(v) != IS_TRUE && Z_TYPE_P(v) != IS_FALSE)
        Raise(pl::ErrorKind::kType, p.name + " must be a bool");
      return Z_TYPE_P(v) == IS_TRUE;
    case pl::ParamKind::kText:
    case pl::ParamKind::kChoice:
    case pl::ParamKind::kDestination:
      if (Z_TYPE_P(v) != IS_STRING) Raise(pl::ErrorKind::kType, p.name + " must be a string");
      return std::string(Z_STRVAL_P(v), Z_STRLEN_P(v));
    case pl::ParamKind::kColour:
      return ToColour(v, p);
    case pl::ParamKind::kImage:
      if (Z_TYPE_P(v) != IS_OBJECT || !instanceof_function(Z_OBJCE_P(v), image_class))
        Raise(pl::ErrorKind::kType, p.name + " must be a Pictora\\Image");
      return ImageOf(v);
    case pl::ParamKind::kShadow:
      if (Z_TYPE_P(v) != IS_OBJECT || !instanceof_function(Z_OBJCE_P(v), shadow_class))
        Raise(pl::ErrorKind::kType, p.name + " must be a Pictora\\Shadow");
      // Dereferenced without a null check, which relies on shadow_class's create_object giving
      // each new shadow a value.
      return *HolderOf<pl::Shadow>(Z_OBJ_P(v))->value;
    case pl::ParamKind::kMarkWidth:
      // The PHP type decides the meaning: 200 is 200 pixels and 0.25 a quarter, so 1 is one pixel
      // while 1.0 is the whole.
      if (Z_TYPE_P(v) == IS_LONG) return pl::MarkWidth{false, static_cast<double>(Z_LVAL_P(v))};
      if (Z_TYPE_P(v) == IS_DOUBLE) return pl::MarkWidth{true, Z_DVAL_P(v)};
      Raise(pl::ErrorKind::kType, p.name + " must be pixels (int) or a fraction (float)");
  }
  return std::monostate{};
}

// The call's arguments in the table's order; the engine has placed named ones and filled
// skipped ones with the declared defaults, and the table gives the trailing ones.
std::vector<pl::Value> Bind(const pl::OpSpec& op, zend_execute_data* execute_data) {
  // With three parameters and one argument given, the first value is converted by ToValue and the
  // other two are copied from the table. Those table defaults do not pass through ToValue's
  // checks. The result has one value per parameter, so callers may index it by table position.
  const uint32_t given = ZEND_NUM_ARGS();
  std::vector<pl::Value> values;
  for (uint32_t i = 0; i < op.params.size(); ++i) {
    if (i < given)
      values.push_back(ToValue(ZEND_CALL_ARG(execute_data, i + 1), op.params[i]));
    else
      values.push_back(op.params[i].default_value);
  }
  return values;
}

// Maps the kinds of result to PHP: an image to a new object, bytes to a binary string, a text box
// to the list [width, height, baseline], and anything else to null.
void ReturnResult(pl::Result result, zval* out) {
  if (auto* image = std::get_if<pl::Image>(&result)) return ReturnImage(std::move(*image), out);
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&result)) {
    ZVAL_STRINGL(out, reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return;
  }
  if (auto* box = std::get_if<pl::TextBox>(&result)) {
    array_init(out);
    add_next_index_long(out, box->width);
    add_next_index_long(out, box->height);
    add_next_index_long(out, box->baseline);
    return;
  }
  ZVAL_NULL(out);
}

const pl::OpSpec* OpNamed(const zend_string* php_name) {
  for (const pl::OpSpec& op : pl::Operations()) {
    // The lengths are compared first because strncasecmp looks at no more than the given count;
    // without that, a name would also match a longer one that starts with it.
    if (op.php_name.size() == ZSTR_LEN(php_name) &&
        strncasecmp(op.php_name.c_str(), ZSTR_VAL(php_name), ZSTR_LEN(php_name)) == 0) {
      return &op;
    }
  }
  return nullptr;
}

// Every method of the table: the operation is the one the called function is named for.
ZEND_NAMED_FUNCTION(ImageMethod) {
  // The lookup is not checked for null: RegisterImageClasses gives this handler only to entries
  // named by an operation's php_name, so the search of the same table finds one.
  const pl::OpSpec* op = OpNamed(EX(func)->common.function_name);
  Guard([&] {
    // Taken before the arguments are bound, so a call on an unopened image reports that and not a
    // bad argument.
    const pl::Image& self = ImageOf(ZEND_THIS);
    ReturnResult(pl::Run(*op, &self, Bind(*op, execute_data)), return_value);
  });
}

// Shared by open and fromBytes, which have the same parameters in the table: value 0 is the path
// or the bytes, value 1 the page. A page other than 0 is refused before the source is touched.
void OpenWith(zend_execute_data* execute_data, zval* return_value, bool from_bytes) {
  Guard([&] {
    const std::vector<pl::Value> v = Bind(*pl::FindOperation("open"), execute_data);
    if (std::get<int64_t>(v[1]) != 0)
      Raise(pl::ErrorKind::kValue, "only page 0 is read: the first frame or the primary image");
    const std::string& source = std::get<std::string>(v[0]);
    // The bytes are copied into a buffer with shared ownership, so the image does not depend on
    // the string local to this call.
    ReturnImage(from_bytes ? pl::Image::Open(std::make_shared<const std::vector<uint8_t>>(
                                 source.begin(), source.end()))
                           : pl::Image::OpenFile(source),
                return_value);
  });
}

ZEND_NAMED_FUNCTION(OpenPath) { OpenWith(execute_data, return_value, false); }
ZEND_NAMED_FUNCTION(OpenBytes) { OpenWith(execute_data, return_value, true); }

ZEND_NAMED_FUNCTION(MeasureText) {
  Guard([&] {
    const pl::OpSpec& op = *pl::FindOperation("measure_text");
    // Measuring works on no image, so null is passed where ImageMethod passes its object's image.
    ReturnResult(pl::Run(op, nullptr, Bind(op, execute_data)), return_value);
  });
}

ZEND_NAMED_FUNCTION(ShadowConstruct) {
  Guard([&] {
    // The new shadow is made before the old one is deleted, so a rejected argument leaves the
    // object's value as it was. There is an old one even on the first call, put there by
    // create_object.
    const pl::Shadow s = pl::MakeShadow(Bind(*pl::FindOperation("Shadow"), execute_data));
    Holder<pl::Shadow>* h = HolderOf<pl::Shadow>(Z_OBJ_P(ZEND_THIS));
    delete h->value;
    h->value = new pl::Shadow(s);
  });
}

// ---- read-only properties ----

zval* ReadImageProperty(zend_object* object, zend_string* name, int type, void** cache, zval* rv) {
  // Serves computed properties that are not declared on the class. Other names, and any name on an
  // unopened image, go to the engine's standard handler.
  const pl::Image* image = HolderOf<pl::Image>(object)->value;
  const std::string_view n(ZSTR_VAL(name), ZSTR_LEN(name));
  if (image != nullptr) {
    bool handled = true;
    Guard([&] {
      if (n == "width") {
        ZVAL_LONG(rv, image->width());
      } else if (n == "height") {
        ZVAL_LONG(rv, image->height());
      } else if (n == "format") {
        ZVAL_STRINGL(rv, image->format().data(), image->format().size());
      } else if (n == "hasAlpha") {
        ZVAL_BOOL(rv, image->has_alpha());
      } else if (n == "mode") {
        ZVAL_STRING(rv, image->has_alpha() ? "RGBA" : "RGB");
      } else {
        handled = false;
      }
    });
    // Checked before `handled`, which is still true when an accessor threw; `rv` may then be
    // unset, so the engine's shared null is returned instead.
    if (EG(exception)) return &EG(uninitialized_zval);
    if (handled) return rv;
  }
  return zend_std_read_property(object, name, type, cache, rv);
}

// Refuses each write whatever the name. The handler must still return a value, and the pending
// exception is what the script sees.
zval* WriteImageProperty(zend_object*, zend_string* name, zval* value, void**) {
  zend_throw_error(nullptr, "Cannot modify Pictora\\Image::$%s: images are immutable",
                   ZSTR_VAL(name));
  return value;
}

int HasImageProperty(zend_object* object, zend_string* name, int check_empty, void** cache) {
  const std::string_view n(ZSTR_VAL(name), ZSTR_LEN(name));
  // Must list the same names as ReadImageProperty; a property added there but not here would be
  // readable while isset() denied it.
  if (n == "width" || n == "height" || n == "format" || n == "hasAlpha" || n == "mode") return 1;
  return zend_std_has_property(object, name, check_empty, cache);
}

// ---- the methods' descriptions, from the table ----

// Built once when PHP loads the module and kept for the life of the process: the engine
// keeps pointers into them until its very end, after the module has shut down.
struct Descriptions {
  // Deques, because adding at the end does not move the elements already there. Entry hands out
  // c_str() pointers into `texts`, and a short string keeps its characters inside the string
  // object, so moving it would leave them dangling.
  std::deque<std::vector<zend_internal_arg_info>> arg_infos;
  std::deque<std::string> texts;
  std::vector<zend_function_entry> image_methods, shadow_methods;
};
Descriptions* descriptions = nullptr;

// Writes a default as PHP source, which the engine evaluates when a call with named arguments
// skips the parameter: true gives true, the text png gives 'png', and 0.5 gives 0.500000. The
// evaluated value then reaches ToValue like any given argument.
std::string PhpDefault(const pl::ParamSpec& p) {
  struct Visit {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return "'" + v + "'"; }
    std::string operator()(const pl::Colour& c) const {
      return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
             "]";
    }
    std::string operator()(const pl::Image&) const { return "null"; }
    std::string operator()(const pl::Shadow&) const { return "null"; }
    std::string operator()(const pl::MarkWidth&) const { return "null"; }
  };
  return std::visit(Visit{}, p.default_value);
}

// Builds one method entry whose names, defaults and argument records all live in `descriptions`,
// which must therefore exist before the first call.
zend_function_entry Entry(const pl::OpSpec& op, const std::string& name, zif_handler handler,
                          uint32_t flags) {
  std::vector<zend_internal_arg_info>& info =
      descriptions->arg_infos.emplace_back(op.params.size() + 1);
  uint32_t required = 0;
  for (size_t i = 0; i < op.params.size(); ++i) {
    const pl::ParamSpec& p = op.params[i];
    // Ends as the position of the last required parameter, not their number: with the first and
    // third of three required, it is 3.
    if (p.required) required = static_cast<uint32_t>(i + 1);
    zend_internal_arg_info& arg = info[i + 1];
    arg.name = descriptions->texts.emplace_back(pl::PhpName(p.name)).c_str();
    // No type is declared to the engine; ToValue does the checking when the method is called.
    arg.type = zend_type ZEND_TYPE_INIT_NONE(_ZEND_ARG_INFO_FLAGS(0, 0, 0));
    arg.default_value =
        p.required ? nullptr : descriptions->texts.emplace_back(PhpDefault(p)).c_str();
  }
  // Element 0 describes the function as a whole, and the engine reads the required count from its
  // name field. That is why the parameters start at element 1 and the count passed below leaves
  // this element out.
  info[0].name = reinterpret_cast<const char*>(static_cast<uintptr_t>(required));
  info[0].type = zend_type ZEND_TYPE_INIT_NONE(0);
  const char* fname = descriptions->texts.emplace_back(name).c_str();
  return zend_function_entry{fname, handler, info.data(), static_cast<uint32_t>(op.params.size()),
                             flags};
}

zend_class_entry* RegisterException(const char* name) {
  zend_class_entry ce;
  // The _EX form takes the length explicitly; the plain macro uses sizeof, which works for a
  // string literal but not for this pointer.
  INIT_CLASS_ENTRY_EX(ce, name, strlen(name), nullptr);
  return zend_register_internal_class_ex(&ce, zend_ce_exception);
}

}  // namespace

void RegisterImageClasses() {
  descriptions = new Descriptions();
  const uint32_t method = ZEND_ACC_PUBLIC, static_method = ZEND_ACC_PUBLIC | ZEND_ACC_STATIC;
  // Only operations that run on an existing image become instance methods here. Opening, measuring
  // and the shadow constructor need handlers of their own and are added by name below.
  for (const pl::OpSpec& op : pl::Operations()) {
    if (op.kind == pl::OpKind::kImageOp || op.kind == pl::OpKind::kEncode ||
        op.kind == pl::OpKind::kSave)
      descriptions->image_methods.push_back(Entry(op, op.php_name, ImageMethod, method));
  }
  const pl::OpSpec& open = *pl::FindOperation("open");
  descriptions->image_methods.push_back(Entry(open, "open", OpenPath, static_method));
  descriptions->image_methods.push_back(Entry(open, "fromBytes", OpenBytes, static_method));
  descriptions->image_methods.push_back(
      Entry(*pl::FindOperation("measure_text"), "measureText", MeasureText, static_method));
  // The engine reads the list up to an entry without a name. Nothing may be appended after this,
  // since growing the vector could move the array that data() hands over for registration.
  descriptions->image_methods.push_back({});
  descriptions->shadow_methods.push_back(
      Entry(*pl::FindOperation("Shadow"), "__construct", ShadowConstruct, method));
  descriptions->shadow_methods.push_back({});

  zend_class_entry ce;
  INIT_CLASS_ENTRY(ce, "Pictora\\Image", descriptions->image_methods.data());
  image_class = zend_register_internal_class(&ce);
  // An image holds a native pointer, which serialize() could not carry, and no subclass can add
  // state or override the methods.
  image_class->ce_flags |=
      ZEND_ACC_FINAL | ZEND_ACC_NO_DYNAMIC_PROPERTIES | ZEND_ACC_NOT_SERIALIZABLE;
  image_class->create_object = [](zend_class_entry* c) {
    return Create<pl::Image>(c, &image_handlers);
  };
  // Starts from the engine's standard handlers; the copy must come before the assignments below,
  // or it would overwrite them.
  memcpy(&image_handlers, zend_get_std_object_handlers(), sizeof image_handlers);
  // Lets the engine find the start of the allocation from the zend_object when it frees the block.
  image_handlers.offset = XtOffsetOf(Holder<pl::Image>, std);
  image_handlers.free_obj = Free<pl::Image>;
  // Cloning is refused: the standard handler would allocate a bare zend_object without the Holder
  // in front, and Free would then read `value` from memory before it.
  image_handlers.clone_obj = nullptr;
  image_handlers.read_property = ReadImageProperty;
  image_handlers.write_property = WriteImageProperty;
  image_handlers.has_property = HasImageProperty;
  // Offers no direct pointer to a property, so that something like $image->width += 1 goes through
  // the read and write handlers and ends in the immutability error.
  image_handlers.get_property_ptr_ptr = [](zend_object*, zend_string*, int, void**) -> zval* {
    return nullptr;
  };

  // `ce` can be reused because registration copies it into an entry of the engine's own.
  INIT_CLASS_ENTRY(ce, "Pictora\\Shadow", descriptions->shadow_methods.data());
  shadow_class = zend_register_internal_class(&ce);
  shadow_class->ce_flags |= ZEND_ACC_FINAL | ZEND_ACC_NOT_SERIALIZABLE;
  shadow_class->create_object = [](zend_class_entry* c) {
    zend_object* o = Create<pl::Shadow>(c, &shadow_handlers);
    HolderOf<pl::Shadow>(o)->value = new pl::Shadow();
    return o;
  };
  memcpy(&shadow_handlers, zend_get_std_object_handlers(), sizeof shadow_handlers);
  shadow_handlers.offset = XtOffsetOf(Holder<pl::Shadow>, std);
  shadow_handlers.free_obj = Free<pl::Shadow>;
  shadow_handlers.clone_obj = nullptr;

  decode_error_class = RegisterException("Pictora\\DecodeError");
  limit_error_class = RegisterException("Pictora\\LimitError");
}

}  // namespace pictora::php
