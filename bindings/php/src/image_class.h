// Pictora\Image and its companions (image_class.cc), made from the pipeline's table.
#pragma once

namespace pictora::php {

// Registers Pictora\Image, Pictora\Shadow, Pictora\DecodeError and Pictora\LimitError.
void RegisterImageClasses();

}  // namespace pictora::php
