#include "platform/picture/jpeg_shim.h"

#include <cstring>

#include <jerror.h>

#include "base/numeric.h"
#include "platform/picture/colour_profile.h"

namespace pictora::picture {
namespace {

void ErrorExit(j_common_ptr cinfo) {
  JpegShim* shim = reinterpret_cast<JpegShim*>(cinfo->client_data);
  shim->out_of_memory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
  longjmp(shim->jump, 1);
}

// The warnings that mean the decoder would go on with rows it has to pad or guess: the
// data ended early, a scan ran into a marker before its last block, or the entropy data
// is corrupt. Those refuse the picture; the others (an unknown Adobe transform, a JFIF
// version from the future) are silent.
bool MeansDamagedData(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && MeansDamagedData(cinfo->err->msg_code)) ErrorExit(cinfo);
}

// libjpeg reports progress at every scan it takes in; a file of many tiny scans (each
// one a pass over the whole picture's coefficients) is stopped at the limit.
void CountScans(j_common_ptr cinfo) {
  JpegShim* shim = reinterpret_cast<JpegShim*>(cinfo->client_data);
  if (shim->cinfo.input_scan_number > shim->max_scans) longjmp(shim->jump, 1);
}

void OutputMessage(j_common_ptr) {}

uint8_t Channel(uint32_t ink, uint32_t black, bool inverted) {
  // Adobe stores 255 - ink: its stored values are already the "paper left" of each ink.
  const uint32_t a = inverted ? ink : 255 - ink;
  const uint32_t k = inverted ? black : 255 - black;
  return RoundedDivideBy255(a * k);
}

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    bgr[0] = Channel(cmyk[2], cmyk[3], inverted);
    bgr[1] = Channel(cmyk[1], cmyk[3], inverted);
    bgr[2] = Channel(cmyk[0], cmyk[3], inverted);
  }
}

}  // namespace

bool JpegShimOpen(JpegShim* shim, const uint8_t* data, size_t size, unsigned denominator,
                  int max_scans) {
  std::memset(shim, 0, sizeof(*shim));
  shim->cinfo.err = jpeg_std_error(&shim->error);
  shim->error.error_exit = ErrorExit;
  shim->error.emit_message = EmitMessage;
  shim->error.output_message = OutputMessage;
  shim->progress.progress_monitor = CountScans;
  shim->max_scans = max_scans;
  shim->cinfo.client_data = shim;
  if (setjmp(shim->jump)) return false;
  jpeg_create_decompress(&shim->cinfo);
  shim->created = true;
  shim->cinfo.progress = &shim->progress;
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

bool JpegShimReadRegion(JpegShim* shim, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        uint8_t* first_row, ptrdiff_t row_step, uint8_t* scratch) {
  if (setjmp(shim->jump)) return false;
  jpeg_decompress_struct* cinfo = &shim->cinfo;
  if (shim->cmyk || !jpeg_start_decompress(cinfo)) return false;
  if (cinfo->output_width != shim->width || cinfo->output_height != shim->height) return false;
  if (x + w > shim->width || y + h > shim->height || w == 0 || h == 0) return false;
  // Two MCUs of margin: the upsampling of chroma at an edge of the region then reads the
  // same neighbours as in the whole picture.
  const JDIMENSION margin_x = 2 * static_cast<JDIMENSION>(cinfo->max_h_samp_factor) * DCTSIZE;
  const JDIMENSION margin_y = 2 * static_cast<JDIMENSION>(cinfo->max_v_samp_factor) * DCTSIZE;
  JDIMENSION left = x > margin_x ? x - margin_x : 0;
  JDIMENSION width = (x + w + margin_x < shim->width ? x + w + margin_x : shim->width) - left;
  jpeg_crop_scanline(cinfo, &left, &width);
  const size_t first_column = 3 * static_cast<size_t>(x - left);
  JSAMPROW rows[1] = {scratch};
  const JDIMENSION top = y > margin_y ? y - margin_y : 0;
  if (top > 0 && jpeg_skip_scanlines(cinfo, top) != top) return false;
  while (cinfo->output_scanline < y) {
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
  }
  for (uint32_t j = 0; j < h; ++j) {
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    std::memcpy(first_row + static_cast<ptrdiff_t>(j) * row_step, scratch + first_column,
                3 * static_cast<size_t>(w));
  }
  // The rest of the data is read through as well: skipping to the last row decodes every
  // block before it, and reading that row the blocks of the last row of blocks. (A skip
  // to the very end would stop reading.)
  const JDIMENSION rest = cinfo->output_height - cinfo->output_scanline;
  if (rest > 1 && jpeg_skip_scanlines(cinfo, rest - 1) != rest - 1) return false;
  if (rest > 0 && jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
  return true;
}

void JpegShimClose(JpegShim* shim) {
  if (shim->created) jpeg_destroy_decompress(&shim->cinfo);
  shim->created = false;
}

}  // namespace pictora::picture
