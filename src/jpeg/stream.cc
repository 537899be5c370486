/*
 * Assembles a complete JFIF stream from planes already sampled into the encoder state. BuildStream
 * first has CheckedPlanes match the planes against the picture size, then plans the Huffman
 * tables, whose size estimate sets the output capacity, and last writes the segments and scans in
 * file order. A failure before the writing starts leaves the earlier output in place.
 */
#include "jpeg/stream.h"

#include "base/failure.h"
#include "base/numeric.h"
#include "base/text.h"
#include "jpeg/scan_writer.h"
#include "jpeg/segments.h"

namespace pictora::jpeg {

const char kFileCommentText[] = "JPEG Encoder Class";
const char kBinaryCommentText[] =
    "JPEG Encoder Class\r\n"
    "Pictora JPEG encoder by the Pictora developers <encoder@pictora.invalid>\r\n"
    "Source: published with the Pictora component";

namespace {

// The plane size of every component; a plane that is missing, or that was sampled at
// another size than the frame header will state, would make a malformed stream.
std::vector<PlaneGeometry> CheckedPlanes(const EncoderState& state) {
  std::vector<PlaneGeometry> planes;
  for (const Component& c : state.set.components) {
    const PlaneGeometry g =
        PlaneGeometryOf(c, state.set.max_h, state.set.max_v, state.width, state.height);
    // Sizes are compared in blocks, so pixel widths that round up to the same count pass: 17 and
    // 20 columns both take 3 blocks.
    if (!c.plane.complete() || g.width <= 0 || g.height <= 0 ||
        c.plane.blocks_across() != g.blocks_across() || c.plane.blocks_down() != g.blocks_down()) {
      throw Failure(FailureCode::kSubscriptOutOfRange);
    }
    planes.push_back(g);
  }
  return planes;
}

}  // namespace

void BuildStream(EncoderState& state, std::string_view fixed_comment) {
  const std::vector<PlaneGeometry> planes = CheckedPlanes(state);
  const FrameSize frame{state.width, state.height, state.set.max_h, state.set.max_v};
  const std::vector<Component>& components = state.set.components;
  const int32_t estimate = PlanHuffmanTables(components, planes, frame, state.huffman);

  // The estimate leaves out stuffed bytes, scan padding and headers, hence the margin: 10,000
  // bytes and a comment of 20 characters give 14,020, and one more is added below.
  const double capacity =
      estimate * 1.3 + 1000.0 + static_cast<double>(CharacterCount(state.comment));
  OutputBuffer& out = state.output;
  out = OutputBuffer(static_cast<size_t>(RoundToInt32(capacity)) + 1);

  const bool colour = components.size() > 1;
  WriteMarker(out, kSOI);
  WriteJfifSegment(out);
  WriteCommentSegment(out, state.comment);
  WriteCommentSegment(out, fixed_comment);
  WriteQuantTable(out, state.quant[0], 0);
  if (colour) WriteQuantTable(out, state.quant[1], 1);
  WriteFrameHeader(out, kSOF0, state.sample_precision, state.width, state.height, components);
  WriteHuffmanTable(out, state.huffman.dc[0], 0, false);
  WriteHuffmanTable(out, state.huffman.ac[0], 0, true);
  // With a single component no component uses table 1, so PlanHuffmanTables has not built it and
  // it must not be written.
  if (colour) {
    WriteHuffmanTable(out, state.huffman.dc[1], 1, false);
    WriteHuffmanTable(out, state.huffman.ac[1], 1, true);
  }
  WriteScans(out, components, planes, frame, state.huffman);
  WriteMarker(out, kEOI);
}

}  // namespace pictora::jpeg
