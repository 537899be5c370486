// cJpeg: the component's own baseline JPEG encoder. It samples a drawing context into
// quantised colour planes, fits Huffman tables to them and writes a JFIF stream.
// Checks fail with pictora::Failure number 1 and an English description.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_array.h"
#include "platform/gdi.h"

namespace pictora::jpeg {

struct EncoderState;  // encoder_state.h

// The largest side a stream is made for: what libjpeg-based decoders, most viewers among
// them, accept ("Maximum supported image dimension is 65500 pixels").
constexpr int32_t kMaxStreamSide = 65500;

class cJpeg {
 public:
  cJpeg();
  ~cJpeg();
  cJpeg(const cJpeg&) = delete;
  cJpeg& operator=(const cJpeg&) = delete;

  // Quality 1 to 100; any other value is ignored and the old one stays (75 at start).
  void SetQuality(int32_t quality);
  int32_t Quality() const;
  void SetSamplingFrequencies(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3,
                              int32_t v3);
  // UTF-8 text; more than 65,535 characters is "Illegal Comment Length".
  void SetComment(std::string_view utf8);
  const std::string& Comment() const;
  // 0 when the planes were built, 1 when the capture surface could not be made or a side
  // is not 1 to kMaxStreamSide.
  int32_t SampleHDC(gdi::HDC hdc, int32_t width, int32_t height, int32_t src_left = 0,
                    int32_t src_top = 0);
  // The planes of a width x height picture whose rows come from `read`, top row first: each
  // call fills its view (24-bit B,G,R, `width` pixels) with the next view.height rows and
  // says whether it could. The same planes as SampleHDC of a bitmap holding those rows,
  // with only a few dozen rows in memory at a time; every row is read once. 0 when the
  // planes were built, 1 as for SampleHDC, 2 when `read` failed (the planes are then
  // incomplete and the save fails).
  using RowSource = std::function<bool(const pixels::PixelView& rows)>;
  int32_t SampleRows(int32_t width, int32_t height, const RowSource& read);
  // Writes the stream to a file. Returns 0 when written, 1 for an empty name, 2 when the file
  // already exists; every later failure is thrown.
  int32_t SaveFile(const std::string& filename);
  // The stream followed by two zero bytes.
  ByteArray SaveBinary();
  // The stream exactly as SaveFile writes it, for callers that write it themselves.
  std::vector<uint8_t> FileStream();

 private:
  friend struct cJpegInternals;  // the encoder's own files and tests reach the state
  std::unique_ptr<EncoderState> state_;
};

}  // namespace pictora::jpeg
