#include "platform/picture/jpeg_shim.h"

#include <cstring>

#include <jerror.h>

#include "platform/picture/colour_profile.h"

namespace pictora::picture {
namespace {

void ErrorExit(j_common_ptr cinfo) {
  JpegShim* shim = reinterpret_cast<JpegShim*>(cinfo->client_data);
  longjmp(shim->jump, 1);
}

// Warnings are silent, except the two that mean data is missing: the data ended early,
// or a scan ran into a marker before its last block. Those refuse the picture.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) ErrorExit(cinfo);
}

void OutputMessage(j_common_ptr) {}

uint8_t Channel(uint32_t ink, uint32_t black, bool inverted) {
  // Adobe stores 255 - ink: its stored values are already the "paper left" of each ink.
  const uint32_t a = inverted ? ink : 255 - ink;
  const uint32_t k = inverted ? black : 255 - black;
  return static_cast<uint8_t>((a * k + 127) / 255);
}

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    bgr[0] = Channel(cmyk[2], cmyk[3], inverted);
    bgr[1] = Channel(cmyk[1], cmyk[3], inverted);
    bgr[2] = Channel(cmyk[0], cmyk[3], inverted);
  }
}

}  // namespace

bool JpegShimOpen(JpegShim* shim, const uint8_t* data, size_t size, unsigned denominator) {
  std::memset(shim, 0, sizeof(*shim));
  shim->cinfo.err = jpeg_std_error(&shim->error);
  shim->error.error_exit = ErrorExit;
  shim->error.emit_message = EmitMessage;
  shim->error.output_message = OutputMessage;
  shim->cinfo.client_data = shim;
  if (setjmp(shim->jump)) return false;
  jpeg_create_decompress(&shim->cinfo);
  shim->created = true;
  jpeg_mem_src(&shim->cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&shim->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  const J_COLOR_SPACE space = shim->cinfo.jpeg_color_space;
  shim->cmyk = space == JCS_CMYK || space == JCS_YCCK;
  shim->inverted = shim->cmyk && shim->cinfo.saw_Adobe_marker;
  shim->cinfo.out_color_space = shim->cmyk ? JCS_CMYK : JCS_EXT_BGR;
  shim->cinfo.scale_num = 1;
  shim->cinfo.scale_denom = denominator;
  jpeg_calc_output_dimensions(&shim->cinfo);
  shim->width = shim->cinfo.output_width;
  shim->height = shim->cinfo.output_height;
  return true;
}

bool JpegShimRead(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint8_t* scratch) {
  if (setjmp(shim->jump)) return false;
  jpeg_decompress_struct* cinfo = &shim->cinfo;
  if (!jpeg_start_decompress(cinfo)) return false;
  if (cinfo->output_width != shim->width || cinfo->output_height != shim->height) return false;
  JSAMPROW rows[16];
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION y = cinfo->output_scanline;
    if (shim->cmyk) {
      rows[0] = scratch;
      if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
      uint8_t* out = first_row + static_cast<ptrdiff_t>(y) * row_step;
      if (shim->cmyk_transform != nullptr) {
        shim->cmyk_transform->Convert(scratch, out, shim->width);
      } else {
        CmykToBgr(scratch, out, shim->width, shim->inverted);
      }
      continue;
    }
    JDIMENSION count = cinfo->output_height - y;
    if (count > 16) count = 16;
    for (JDIMENSION i = 0; i < count; ++i) {
      rows[i] = first_row + static_cast<ptrdiff_t>(y + i) * row_step;
    }
    if (jpeg_read_scanlines(cinfo, rows, count) == 0) return false;
  }
  return true;
}

void JpegShimClose(JpegShim* shim) {
  if (shim->created) jpeg_destroy_decompress(&shim->cinfo);
  shim->created = false;
}

}  // namespace pictora::picture
