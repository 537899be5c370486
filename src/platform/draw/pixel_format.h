// The drawing layer's names for the pixel vocabulary of platform/pixels.h.
#pragma once

#include "platform/gdi.h"
#include "platform/pixels.h"

namespace pictora::gdi::draw {

using pixels::BitsPerPixel;
using pixels::Channel;
using pixels::ChannelMasks;
using pixels::ConstPixelView;
using pixels::IsIndexed;
using pixels::PixelFormat;
using pixels::PixelView;
using pixels::Rect;

}  // namespace pictora::gdi::draw
