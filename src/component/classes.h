// The factories of the component's classes, each defined beside its member table.
#pragma once

#include "component/object.h"

namespace pictora::component {

ObjectPtr NewResize();
ObjectPtr NewJpeg();
ObjectPtr NewImage();

}  // namespace pictora::component
