// The component's scripting surface: variants and their coercions, the type library,
// objects created by program identifier and late-bound calls on them.
#pragma once

#include "component/coerce.h"
#include "component/dispatch.h"
#include "component/explanations.h"
#include "component/object.h"
#include "component/registry.h"
#include "component/type_library.h"
#include "component/variant.h"
