// Pictora.cImage: creatable; its members are not bound yet and answer 438.
#include "component/bound_object.h"
#include "component/classes.h"

namespace pictora::component {

ObjectPtr NewImage() { return NewUnboundObject(ImageInterface()); }

}  // namespace pictora::component
