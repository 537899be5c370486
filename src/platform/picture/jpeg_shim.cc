#include "platform/picture/jpeg_shim.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

#include "base/numeric.h"
#include "platform/picture/colour_profile.h"

namespace pictora::picture {
namespace {

JpegShim* ShimOf(j_common_ptr cinfo) { return reinterpret_cast<JpegShim*>(cinfo->client_data); }
JpegShim* ShimOf(j_decompress_ptr cinfo) { return reinterpret_cast<JpegShim*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo) {
  JpegShim* shim = ShimOf(cinfo);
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
  JpegShim* shim = ShimOf(cinfo);
  if (shim->cinfo.input_scan_number > shim->max_scans) longjmp(shim->jump, 1);
}

void OutputMessage(j_common_ptr) {}

// libjpeg-turbo decodes an MCU along a fast path while at least 512 bytes for each of its
// blocks wait in the source's buffer, and that path takes a code that is not in its
// Huffman table for a zero without any warning. Handing the bytes over in pieces smaller
// than that sends every MCU along the checked path, which warns (and so refuses the
// picture); it decodes every good code to the same value, at a few per cent of the time.
constexpr size_t kPiece = 511;

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The next piece; past the end, as libjpeg's memory source does, a warning (which refuses
// the picture) and an end marker.
boolean FillInput(j_decompress_ptr cinfo) {
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  JpegShim* shim = ShimOf(cinfo);
  if (shim->handed >= shim->size) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    shim->source.next_input_byte = kEnd;
    shim->source.bytes_in_buffer = 2;
    return TRUE;
  }
  const size_t piece = std::min(kPiece, shim->size - shim->handed);
  shim->source.next_input_byte = shim->data + shim->handed;
  shim->source.bytes_in_buffer = piece;
  shim->handed += piece;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  JpegShim* shim = ShimOf(cinfo);
  jpeg_source_mgr& source = shim->source;
  size_t skip = static_cast<size_t>(count);
  if (skip > source.bytes_in_buffer) {
    // Past this piece: go on from the byte after the skip, or meet the end.
    skip -= source.bytes_in_buffer;
    source.bytes_in_buffer = 0;
    shim->handed = skip > shim->size - shim->handed ? shim->size : shim->handed + skip;
    FillInput(cinfo);
    return;
  }
  source.next_input_byte += skip;
  source.bytes_in_buffer -= skip;
}

void UseSource(JpegShim* shim, const uint8_t* data, size_t size) {
  shim->data = data;
  shim->size = size;
  shim->handed = 0;
  shim->source.init_source = InitSource;
  shim->source.fill_input_buffer = FillInput;
  shim->source.skip_input_data = SkipInput;
  shim->source.resync_to_restart = jpeg_resync_to_restart;
  shim->source.term_source = TermSource;
  shim->source.next_input_byte = nullptr;
  shim->source.bytes_in_buffer = 0;
  shim->cinfo.src = &shim->source;
}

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

// After the last row: libjpeg reads on to the end marker, and only there does it see
// (and warn of) bytes left between the last scan's last block and the marker.
bool FinishReading(jpeg_decompress_struct* cinfo) { return jpeg_finish_decompress(cinfo) != 0; }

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
  UseSource(shim, data, size);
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

std::span<const uint8_t> JpegShimUnread(const JpegShim* shim) {
  const jpeg_source_mgr& source = shim->source;
  const uint8_t* next = source.next_input_byte;
  // Inside the input the rest of it; else libjpeg is at the end marker put after it.
  if (next >= shim->data && next <= shim->data + shim->size) {
    return {next, static_cast<size_t>(shim->data + shim->size - next)};
  }
  return {next, source.bytes_in_buffer};
}

bool JpegShimStart(JpegShim* shim) {
  if (setjmp(shim->jump)) return false;
  jpeg_decompress_struct* cinfo = &shim->cinfo;
  if (!jpeg_start_decompress(cinfo)) return false;
  return cinfo->output_width == shim->width && cinfo->output_height == shim->height;
}

bool JpegShimReadRows(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint32_t count,
                      uint8_t* scratch) {
  if (setjmp(shim->jump)) return false;
  jpeg_decompress_struct* cinfo = &shim->cinfo;
  if (count > cinfo->output_height - cinfo->output_scanline) return false;
  const JDIMENSION first = cinfo->output_scanline;
  const JDIMENSION end = first + count;
  JSAMPROW rows[16];
  while (cinfo->output_scanline < end) {
    const JDIMENSION y = cinfo->output_scanline;
    uint8_t* out = first_row + static_cast<ptrdiff_t>(y - first) * row_step;
    if (shim->cmyk) {
      rows[0] = scratch;
      if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
      if (shim->cmyk_transform != nullptr) {
        shim->cmyk_transform->Convert(scratch, out, shim->width);
      } else {
        CmykToBgr(scratch, out, shim->width, shim->inverted);
      }
      continue;
    }
    JDIMENSION n = end - y;
    if (n > 16) n = 16;
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = out + static_cast<ptrdiff_t>(i) * row_step;
    if (jpeg_read_scanlines(cinfo, rows, n) == 0) return false;
  }
  return true;
}

bool JpegShimFinish(JpegShim* shim) {
  if (setjmp(shim->jump)) return false;
  return FinishReading(&shim->cinfo);
}

bool JpegShimRead(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint8_t* scratch) {
  return JpegShimStart(shim) &&
         JpegShimReadRows(shim, first_row, row_step, shim->height, scratch) && JpegShimFinish(shim);
}

bool JpegShimStartRegion(JpegShim* shim, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                         uint8_t* scratch) {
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
  shim->region_column = 3 * static_cast<size_t>(x - left);
  shim->region_width = w;
  JSAMPROW rows[1] = {scratch};
  const JDIMENSION top = y > margin_y ? y - margin_y : 0;
  if (top > 0 && jpeg_skip_scanlines(cinfo, top) != top) return false;
  while (cinfo->output_scanline < y) {
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
  }
  return true;
}

bool JpegShimReadRegionRows(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint32_t count,
                            uint8_t* scratch) {
  if (setjmp(shim->jump)) return false;
  jpeg_decompress_struct* cinfo = &shim->cinfo;
  if (count > cinfo->output_height - cinfo->output_scanline) return false;
  JSAMPROW rows[1] = {scratch};
  for (uint32_t j = 0; j < count; ++j) {
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    std::memcpy(first_row + static_cast<ptrdiff_t>(j) * row_step, scratch + shim->region_column,
                3 * static_cast<size_t>(shim->region_width));
  }
  return true;
}

bool JpegShimFinishRegion(JpegShim* shim, uint8_t* scratch) {
  if (setjmp(shim->jump)) return false;
  jpeg_decompress_struct* cinfo = &shim->cinfo;
  JSAMPROW rows[1] = {scratch};
  // The rest of the data is read through as well: skipping to the last row decodes every
  // block before it, and reading that row the blocks of the last row of blocks. (A skip
  // to the very end would stop reading.)
  const JDIMENSION rest = cinfo->output_height - cinfo->output_scanline;
  if (rest > 1 && jpeg_skip_scanlines(cinfo, rest - 1) != rest - 1) return false;
  if (rest > 0 && jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
  return FinishReading(cinfo);
}

bool JpegShimReadRegion(JpegShim* shim, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        uint8_t* first_row, ptrdiff_t row_step, uint8_t* scratch) {
  return JpegShimStartRegion(shim, x, y, w, h, scratch) &&
         JpegShimReadRegionRows(shim, first_row, row_step, h, scratch) &&
         JpegShimFinishRegion(shim, scratch);
}

void JpegShimClose(JpegShim* shim) {
  if (shim->created) jpeg_destroy_decompress(&shim->cinfo);
  shim->created = false;
}

}  // namespace pictora::picture
