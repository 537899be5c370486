// The only code that calls libjpeg-turbo. libjpeg reports errors by longjmp, so these
// functions are written in the C style: their frames hold no C++ objects, the jump lands
// in the function that set it, and each turns it into a false result.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <span>

#include <jpeglib.h>

namespace pictora::picture {

class ColourTransform;

struct JpegShim {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  jpeg_progress_mgr progress;
  jpeg_source_mgr source;  // hands libjpeg the bytes in pieces (see jpeg_shim.cc)
  const uint8_t* data;     // the whole input
  size_t size;
  size_t handed;  // how many of its bytes libjpeg has been given
  jmp_buf jump;
  bool created;
  bool out_of_memory;  // the failure was libjpeg running out of memory
  int max_scans;       // more scans than this stop the decode
  bool cmyk;           // four channels (CMYK, or YCCK converted to CMYK)
  bool inverted;       // Adobe's CMYK, stored as 255 - value
  uint32_t width;      // output size at the chosen scale
  uint32_t height;
  // Set by the caller after the open: converts CMYK rows through the picture's profile
  // instead of the plain ink arithmetic.
  const ColourTransform* cmyk_transform;
  // A region read row by row (JpegShimStartRegion): where its first column lies in a
  // decoded row, in bytes, and how many pixels it takes of each.
  size_t region_column;
  uint32_t region_width;
};

// Reads the header and prepares a decode at 1/denominator (1, 2, 4 or 8) into B,G,R that
// stops at scan `max_scans` + 1. False when libjpeg cannot read the header. Close must
// follow in every case.
bool JpegShimOpen(JpegShim* shim, const uint8_t* data, size_t size, unsigned denominator,
                  int max_scans);
// The input libjpeg has not taken yet: after the header, the first scan's entropy data on.
std::span<const uint8_t> JpegShimUnread(const JpegShim* shim);
// Decodes every row: row y of the output goes to first_row + y * row_step (3 bytes per
// pixel), then reads on to the end marker. `scratch` holds one row of 4-byte pixels for
// CMYK pictures (else unused). False on a decoding error, on corrupt data the decoder
// would have to guess past (a code not in its table, bytes between the last block and the
// next marker), when the data ends before the picture does, or past the scan limit.
// The same in three steps, for a caller that takes the rows a few at a time: Start, then
// ReadRows until every row is read (each call's first row at first_row), then Finish.
bool JpegShimRead(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint8_t* scratch);
bool JpegShimStart(JpegShim* shim);
bool JpegShimReadRows(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint32_t count,
                      uint8_t* scratch);
bool JpegShimFinish(JpegShim* shim);
// Decodes only rows [y, y + h) and columns [x, x + w) of a full-size three-channel
// picture, row j of them to first_row + j * row_step, reading the data before and after
// them through, so that damaged data anywhere fails as in JpegShimRead. The decode begins
// a margin above and left of the region and ends a margin right of it, so every pixel of
// the region is what the whole decode gives. `scratch` holds one row of 4-byte pixels.
// Again in three steps: StartRegion, ReadRegionRows until the h rows are read, then
// FinishRegion.
bool JpegShimReadRegion(JpegShim* shim, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        uint8_t* first_row, ptrdiff_t row_step, uint8_t* scratch);
bool JpegShimStartRegion(JpegShim* shim, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                         uint8_t* scratch);
bool JpegShimReadRegionRows(JpegShim* shim, uint8_t* first_row, ptrdiff_t row_step, uint32_t count,
                            uint8_t* scratch);
bool JpegShimFinishRegion(JpegShim* shim, uint8_t* scratch);
void JpegShimClose(JpegShim* shim);

}  // namespace pictora::picture
