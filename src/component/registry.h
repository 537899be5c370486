// Creation of the component's classes by program identifier ("Pictora.Resize",
// "Pictora.cJpeg", "Pictora.cImage", in any letter case), and picture objects from files.
#pragma once

#include <string>
#include <string_view>

#include "component/object.h"

namespace pictora::component {

// A new object of the class; failure 429 when no class has that identifier.
ObjectPtr CreateObject(std::string_view prog_id);

// A picture object (Handle, Width, Height, Type) from a picture file, as script hosts offer
// it: failure 53 when there is no such file, 481 when it holds no picture we read.
ObjectPtr LoadPicture(const std::string& path);

}  // namespace pictora::component
