#include "platform/picture/bitmap_file.h"

namespace pictora::picture {
namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const uint8_t* bottom_up_rows, int32_t width, int32_t height,
                                 uint32_t stride) {
  const uint32_t pixels = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(54 + pixels);
  out.push_back('B'), out.push_back('M');
  Put(out, 54 + pixels, 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, static_cast<uint32_t>(width), 4);
  Put(out, static_cast<uint32_t>(height), 4);
  Put(out, 1, 2);
  Put(out, 24, 2);
  Put(out, 0, 4);  // BI_RGB
  Put(out, pixels, 4);
  Put(out, 3780, 4);  // 96 dots per inch in dots per metre
  Put(out, 3780, 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
  out.insert(out.end(), bottom_up_rows, bottom_up_rows + pixels);
  return out;
}

}  // namespace pictora::picture
