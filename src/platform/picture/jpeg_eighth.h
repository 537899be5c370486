// A fast 1/8 decode of the common baseline JPEG. At that scale libjpeg makes one pixel of
// each block from its DC coefficient alone (and a 2x2 inverse DCT of the chroma blocks of
// 4:2:0 pictures), yet it still decodes every AC coefficient's value; this reads the AC
// codes only to step over them, with a lookup that takes code and extra bits at once.
//
// It gives exactly libjpeg's pixels, or gives up: on anything it does not take (not one
// baseline Huffman scan of 1 or 3 components, YCbCr or grey into B,G,R; sampling or table
// forms libjpeg would treat otherwise) and on anything irregular in the data (a code not
// in its table, data ending or a marker before the last block, bytes before a restart
// marker or the end marker, a restart marker out of turn). Then the caller runs libjpeg,
// which decides (and refuses corrupt data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <span>

#include <jpeglib.h>

namespace pictora::picture {

// Decodes the scan that libjpeg's header read left `cinfo` at (after jpeg_read_header and
// jpeg_calc_output_dimensions at 1/8, out_color_space JCS_EXT_BGR), whose entropy data
// begins `scan` (the rest of the input): row y of the output_width x output_height picture
// goes to first_row + y * row_step. `cinfo` is only read. False when it gives up; rows may
// have been written then. It takes the data only when the end marker follows the last
// block at once (the last byte's padding bits aside), so that it never accepts what
// libjpeg would refuse there.
bool DecodeJpegEighth(const jpeg_decompress_struct& cinfo, std::span<const uint8_t> scan,
                      int max_scans, uint8_t* first_row, ptrdiff_t row_step);

}  // namespace pictora::picture
