// What every output of Resize shares: building the source picture, the working canvas
// and the JPEG output sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/byte_array.h"
#include "base/failure.h"
#include "facade/resize_state.h"
#include "platform/gdi.h"

namespace pictora::facade {

// The encoder's sampling factors (H1, V1, H2, V2, H3, V3). kChromaHalved: 2, 2, 1, 1, 1, 1,
// chroma at half resolution both ways in one interleaved scan; kFullChroma: 4, 4, 4, 4, 4, 4,
// every component at full resolution, one scan each.
enum class FactorSet { kChromaHalved, kFullChroma };

struct SourceSize {
  int32_t width;
  int32_t height;
};

// SourcePicture := the picture of SourceBytes. False when the bytes give none. Its pixels
// come from what an earlier output kept where it matches; what it decodes whole is kept
// for the next, unless the caller draws on the picture itself (kReuseOnly).
bool BuildSourcePicture(ResizeState& state,
                        picture::Keeping keeping = picture::Keeping::kKeepAndReuse);
// A bitmap's size in pixels (0 x 0 for a handle that is none).
SourceSize BitmapSize(gdi::HBITMAP bitmap);
// The source picture's bitmap size in pixels.
SourceSize SourcePictureSize(const ResizeState& state);
// Selects the source picture's bitmap into SourceDC (made again if Free released it) and
// returns that context.
gdi::HDC SelectSourceIntoSourceDC(ResizeState& state);

// Why a picture bitmap has no pixels after all, or nothing when it has them:
// kInvalidPicture when its data proved corrupt or cut short. Memory running out for them
// throws failure 7. Every method asks it of each picture it uses before anything is written
// or returned, so no output ever holds the blank rows of a picture that could not be decoded.
//
// Asked before anything has read the bitmap (the watermark's pictures, drawn on in place),
// it decodes a picture still to decode now. Asked after a draw from it, it decodes nothing:
// the draw made what it needed (whole, reduced or in part) and a failure stays on the bitmap.
std::optional<FailureCode> MakePixels(gdi::HBITMAP bitmap);

// Thrown when the source picture's pixels could not be made; the method frames turn it into
// their no-picture result.
struct NoSourcePixels {};

// A 24-bit bitmap of cx x cy holding the resource picture stretched to that size (0 takes
// the resource's own width or height). Every output's canvas is made here, so a side above
// the largest a stream is made for fails here with 6, before anything large is allocated
// or any file touched.
gdi::HBITMAP MakeResourceCanvas(int32_t cx, int32_t cy);
// The working canvas: the resource canvas selected into a new CanvasDC, the bitmap into
// `bitmap_slot`, HALFTONE stretching. Returns the context.
gdi::HDC MakeWorkingCanvas(ResizeState& state, int32_t cx, int32_t cy, BitmapSlot& bitmap_slot);

// A new encoder in JpegEncoder with the object's quality and `factors`, having sampled the
// width x height area at the top left of `canvas`. A side above the largest a stream is
// made for fails with 6.
jpeg::cJpeg& SampleIntoNewEncoder(ResizeState& state, gdi::HDC canvas, int32_t width,
                                  int32_t height, FactorSet factors);
// The same for a canvas that would be a one-to-one copy of the width x height rectangle
// from (x, y) of the source picture with nothing drawn on it: the picture's rows are
// decoded straight into the encoder a few at a time, and no canvas is made (the object's
// earlier canvas context and `bitmap_slot` are released, as a new canvas would release
// them). Null, with nothing done, when the picture cannot be decoded that way (its pixels
// are made already, it is no JPEG, it is turned by its orientation, ...): the caller then
// draws the canvas. Throws NoSourcePixels when the data proves damaged, and 6 for a side
// above the largest a stream is made for.
jpeg::cJpeg* SampleSourceRowsIntoNewEncoder(ResizeState& state, int32_t x, int32_t y, int32_t width,
                                            int32_t height, FactorSet factors,
                                            BitmapSlot& bitmap_slot);
// The same for a canvas that would be the source picture at its size with marks drawn on
// rows [marked_top, marked_bottom) of it: the picture's rows are decoded straight into the
// encoder, and each band of them that crosses those rows is first copied onto a 24-bit
// bitmap of the band's size, where `draw(band, first)` draws what it would draw on the
// canvas moved up by `first` (the band's first row), and copied back. Null, with nothing
// done, when the picture cannot be decoded that way; throws NoSourcePixels when its data
// proves damaged. A canvas the marks would have been drawn on (`canvas_slot`, when given)
// is released with the canvas context, as a new canvas would release them.
using BandDraw = std::function<void(gdi::HDC band, int32_t first)>;
jpeg::cJpeg* SampleMarkedSourceRowsIntoNewEncoder(ResizeState& state, FactorSet factors,
                                                  int32_t marked_top, int32_t marked_bottom,
                                                  const BandDraw& draw,
                                                  BitmapSlot* canvas_slot = nullptr);
// A new encoder in JpegEncoder, as SampleIntoNewEncoder, whose width x height picture comes
// from `read` a few rows at a time, top first (cJpeg::SampleRows), with no canvas. Throws
// NoSourcePixels when `read` fails, 7 when the sampling's own rows cannot be made, and 6 for
// a side above the largest a stream is made for.
jpeg::cJpeg& SampleRowsIntoNewEncoder(ResizeState& state, int32_t width, int32_t height,
                                      FactorSet factors, const jpeg::cJpeg::RowSource& read);
// Replaces `path` with the encoder's stream, made whole first: the old file stays until
// the new one takes its name in one step, so a failure or a kill at any moment leaves the
// old file or the new one, whole. Fails when the file is not written: 52 for an empty or
// malformed path, 75 when a folder, FIFO, socket or device is at the name (left as it is),
// else the file failure.
void SaveEncoderFile(jpeg::cJpeg& encoder, const std::string& path);
// The file form of the sequence without its last step: the encoder and the source picture
// stay held (the watermark methods).
void OutputJpegFileKeepingPictures(ResizeState& state, gdi::HDC canvas, int32_t width,
                                   int32_t height, FactorSet factors, const std::string& path);
// The last steps of the file and byte-array forms for an encoder sampled already.
void SaveJpegFileAndRelease(ResizeState& state, jpeg::cJpeg& encoder, const std::string& path);
ByteArray JpegBytesAndRelease(ResizeState& state, jpeg::cJpeg& encoder);
// The full file form of the sequence, then the encoder and the source picture released.
void OutputJpegFile(ResizeState& state, gdi::HDC canvas, int32_t width, int32_t height,
                    FactorSet factors, const std::string& path);
// The byte-array form: the stream followed by two zero bytes.
ByteArray OutputJpegBytes(ResizeState& state, gdi::HDC canvas, int32_t width, int32_t height,
                          FactorSet factors);

// The frame of the methods that report a missing source picture by replacing the error
// text: builds the source picture, runs `steps` on it and gives 1, or 0 when there is no
// picture (also when its pixels prove undecodable: NoSourcePixels) or a failure was
// trapped.
template <typename Steps>
int32_t RunOnSourcePicture(ResizeState& state, Steps&& steps,
                           picture::Keeping keeping = picture::Keeping::kKeepAndReuse) {
  int32_t result = 0;
  RunFramed(state.error_text, [&] {
    try {
      if (!BuildSourcePicture(state, keeping)) throw NoSourcePixels{};
      steps();
      result = 1;
    } catch (const NoSourcePixels&) {
      state.error_text = kNoSourcePicture;
    }
  });
  return result;
}

}  // namespace pictora::facade
