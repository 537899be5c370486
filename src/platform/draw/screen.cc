#include "platform/gdi.h"

namespace pictora::gdi {

// The screen these pictures are measured against: 96 dots per inch both ways, 32 bits per
// pixel (15 twips per pixel).
int32_t GetDeviceCaps(HDC /*hdc*/, int32_t index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: return 1920;
    case VERTRES: return 1080;
    default: return 0;
  }
}

}  // namespace pictora::gdi
