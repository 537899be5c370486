/*
 * Turns a loaded picture into JPEG output: it builds the picture from the object's bytes, supplies
 * an encoder with pixels, then writes the encoder's stream and lets go of what was held. Pixels
 * reach the encoder either from a canvas context the caller has drawn on, or row by row from the
 * decoder with no canvas. The row paths return null when they do not apply, and the caller then
 * draws a canvas instead. The encoder, picture, contexts and bitmaps live in ResizeState, so each
 * step replaces what an earlier output left there. Failures leave as exceptions, which the calling
 * method's frame turns into its result.
 */
#include "facade/resize_output.h"

#include <cstring>

#include "base/failure.h"
#include "facade/picture_loading.h"
#include "platform/bitmap_pixels.h"
#include "platform/files.h"

namespace pictora::facade {

bool BuildSourcePicture(ResizeState& state, picture::Keeping keeping) {
  state.SetSourcePicture(PictureFromBytes(state.source_bytes, state.kept_source, keeping));
  return state.source_picture != nullptr;
}

SourceSize BitmapSize(gdi::HBITMAP bitmap) {
  // Zeroed first because GetObjectA writes nothing for a bad handle, which is how such a handle
  // comes out as 0 x 0.
  gdi::BITMAP description{};
  gdi::GetObjectA(bitmap, sizeof description, &description);
  return {description.bmWidth, description.bmHeight};
}

SourceSize SourcePictureSize(const ResizeState& state) {
  return BitmapSize(state.source_picture->Handle());
}

std::optional<FailureCode> MakePixels(gdi::HBITMAP bitmap) {
  switch (gdi::CheckPixels(bitmap)) {
    case gdi::PixelsFailure::kNone:
      // An empty optional means success, so a caller's `if (MakePixels(...))` is taken when the
      // pixels are missing.
      return std::nullopt;
    case gdi::PixelsFailure::kUnreadable:
      return FailureCode::kInvalidPicture;
    case gdi::PixelsFailure::kOutOfMemory:
      break;
  }
  throw Failure(FailureCode::kOutOfMemory);
}

gdi::HDC SelectSourceIntoSourceDC(ResizeState& state) {
  if (state.source_dc.get() == 0) state.source_dc.Renew();
  gdi::SelectObject(state.source_dc.get(), state.source_picture->Handle());
  return state.source_dc.get();
}

namespace {

// Outputs are never made with a side decoders refuse to read.
void RequireStreamSize(int32_t width, int32_t height) {
  // Only the upper limit is tested, and a side equal to it passes. Zero and negative sides go
  // through here; MakeResourceCanvas deals with them itself.
  if (width > jpeg::kMaxStreamSide || height > jpeg::kMaxStreamSide)
    throw Failure(FailureCode::kOverflow);
}

}  // namespace

gdi::HBITMAP MakeResourceCanvas(int32_t cx, int32_t cy) {
  RequireStreamSize(cx, cy);
  const gdi::HBITMAP bitmap =
      gdi::LoadImageA(0, "#102", gdi::IMAGE_BITMAP, cx, cy, gdi::LR_CREATEDIBSECTION);
  // A canvas that cannot be made would leave nothing to draw on and the encoder would
  // sample an empty context: refuse a negative size as a bad argument, anything else as
  // memory running out.
  if (bitmap == 0) {
    throw Failure(cx < 0 || cy < 0 ? FailureCode::kInvalidCall : FailureCode::kOutOfMemory);
  }
  // The caller owns this bitmap and must put it in a slot or a surface that deletes it.
  return bitmap;
}

gdi::HDC MakeWorkingCanvas(ResizeState& state, int32_t cx, int32_t cy, BitmapSlot& bitmap_slot) {
  // Made before the context is renewed, so a refused size leaves the object's earlier canvas and
  // slot as they were.
  const gdi::HBITMAP bitmap = MakeResourceCanvas(cx, cy);
  const gdi::HDC canvas = state.canvas_dc.Renew();
  gdi::SelectObject(canvas, bitmap);
  // The old bitmap left the context that held it with that context, so it can go now.
  bitmap_slot.Replace(bitmap);
  gdi::SetStretchBltMode(canvas, gdi::HALFTONE);
  return canvas;
}

namespace {

jpeg::cJpeg& NewEncoder(ResizeState& state, FactorSet factors) {
  // Destroys the encoder of any earlier output, so a reference returned for that one must not be
  // used after this.
  state.jpeg_encoder = std::make_unique<jpeg::cJpeg>();
  jpeg::cJpeg& encoder = *state.jpeg_encoder;
  encoder.SetQuality(state.quality);
  if (factors == FactorSet::kChromaHalved) {
    // Each 16 x 16 pixel unit holds four 8 x 8 luma blocks and one block for each chroma
    // component, 6 in all, within the 10 that JPEG allows in an interleaved scan.
    encoder.SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
  } else {
    // Equal factors mean no component is reduced. Interleaved, they would need 3 x 16 = 48 blocks
    // a unit, above JPEG's limit of 10, hence the separate scans.
    encoder.SetSamplingFrequencies(4, 4, 4, 4, 4, 4);
  }
  return encoder;
}

}  // namespace

jpeg::cJpeg& SampleIntoNewEncoder(ResizeState& state, gdi::HDC canvas, int32_t width,
                                  int32_t height, FactorSet factors) {
  RequireStreamSize(width, height);
  jpeg::cJpeg& encoder = NewEncoder(state, factors);
  // The status is not needed: an encoder without planes fails at the save.
  encoder.SampleHDC(canvas, width, height, 0, 0);
  // A canvas whose memory could not be taken when it was first drawn on has given the
  // encoder nothing; that is memory running out, never a picture of zeros.
  if (gdi::PixelsFailureOf(gdi::GetCurrentObject(canvas, gdi::OBJ_BITMAP)) !=
      gdi::PixelsFailure::kNone) {
    throw Failure(FailureCode::kOutOfMemory);
  }
  return encoder;
}

jpeg::cJpeg* SampleSourceRowsIntoNewEncoder(ResizeState& state, int32_t x, int32_t y, int32_t width,
                                            int32_t height, FactorSet factors,
                                            BitmapSlot& bitmap_slot) {
  RequireStreamSize(width, height);
  const std::unique_ptr<gdi::RowDecoder> rows =
      gdi::DecodeRowsOf(state.source_picture->Handle(), x, y, width, height);
  // Returns before anything is released, so the caller can still draw its canvas from unchanged
  // state.
  if (rows == nullptr) return nullptr;
  // The context goes before the bitmap, since GDI does not delete a bitmap that is still selected
  // into a context.
  state.canvas_dc.Release();
  bitmap_slot.Release();
  jpeg::cJpeg& encoder = SampleRowsIntoNewEncoder(
      state, width, height, factors, [&](const pixels::PixelView& out) { return rows->Read(out); });
  // Damage may show only once the rows have been read, so this check comes before the encoder is
  // handed out for saving.
  if (!rows->Finish()) throw NoSourcePixels{};
  return &encoder;
}

namespace {

// Rows between `from` and `to`, 24 bits each, copied.
void CopyRows(const pixels::ConstPixelView& from, const pixels::PixelView& to) {
  for (int32_t y = 0; y < to.height; ++y) {
    // Copies pixel bytes only, leaving out row padding: a row 5 pixels wide is 15 bytes, though a
    // bitmap stores it in 16. Going through Row on both sides lets the two strides differ.
    std::memcpy(to.Row(y), from.Row(y), 3 * static_cast<size_t>(to.width));
  }
}

}  // namespace

jpeg::cJpeg* SampleMarkedSourceRowsIntoNewEncoder(ResizeState& state, FactorSet factors,
                                                  int32_t marked_top, int32_t marked_bottom,
                                                  const BandDraw& draw, BitmapSlot* canvas_slot) {
  const SourceSize size = SourcePictureSize(state);
  RequireStreamSize(size.width, size.height);
  const std::unique_ptr<gdi::RowDecoder> rows =
      gdi::DecodeRowsOf(state.source_picture->Handle(), 0, 0, size.width, size.height);
  if (rows == nullptr) return nullptr;
  if (canvas_slot != nullptr) {
    state.canvas_dc.Release();
    canvas_slot->Release();
  }
  int32_t first = 0;
  jpeg::cJpeg& encoder = SampleRowsIntoNewEncoder(
      state, size.width, size.height, factors, [&](const pixels::PixelView& out) {
        if (!rows->Read(out)) return false;
        const int32_t band_first = first;
        // Advanced before the early return below, so bands without marks still count towards the
        // next band's position.
        first += out.height;
        // With marks on rows [20, 30) and bands of 16 rows, the band 0 to 15 is skipped (16 <=
        // 20), 16 to 31 is drawn on, and the one from 32 is skipped (32 >= 30).
        if (band_first >= marked_bottom || first <= marked_top) return true;
        const gdi::MemorySurface band = gdi::MemorySurface::Create(out.width, out.height, 24);
        if (!band.ok()) throw Failure(FailureCode::kOutOfMemory);
        // The picture's rows must be on the band before the draw, because marks that blend read
        // what lies under them.
        CopyRows(out, band.Write().writable());
        draw(band.hdc(), band_first);
        CopyRows(band.Read().view(), out);
        return true;
      });
  if (!rows->Finish()) throw NoSourcePixels{};
  return &encoder;
}

jpeg::cJpeg& SampleRowsIntoNewEncoder(ResizeState& state, int32_t width, int32_t height,
                                      FactorSet factors, const jpeg::cJpeg::RowSource& read) {
  RequireStreamSize(width, height);
  jpeg::cJpeg& encoder = NewEncoder(state, factors);
  const int32_t status = encoder.SampleRows(width, height, read);
  // The sides are checked, so only memory for the sampling's own rows can be missing.
  if (status == 1) throw Failure(FailureCode::kOutOfMemory);
  // Any other non-zero status counts as a failed read, such as the row callback returning false.
  if (status != 0) throw NoSourcePixels{};
  return encoder;
}

void SaveEncoderFile(jpeg::cJpeg& encoder, const std::string& path) {
  // Tested before the stream is asked for, so an empty path costs no encoding and touches no file.
  if (path.empty()) throw Failure(FailureCode::kBadFileName);
  files::WriteWholeFile(path, encoder.FileStream(), files::WriteMode::kReplace);
}

namespace {

void ReleaseAfterOutput(ResizeState& state) {
  state.jpeg_encoder.reset();
  // The source bytes stay, and the next method builds its picture from them again.
  state.SetSourcePicture(nullptr);
}

}  // namespace

void OutputJpegFileKeepingPictures(ResizeState& state, gdi::HDC canvas, int32_t width,
                                   int32_t height, FactorSet factors, const std::string& path) {
  SaveEncoderFile(SampleIntoNewEncoder(state, canvas, width, height, factors), path);
}

void SaveJpegFileAndRelease(ResizeState& state, jpeg::cJpeg& encoder, const std::string& path) {
  // If the save throws, the release below is not reached and the encoder and picture stay held
  // until a later call replaces them.
  SaveEncoderFile(encoder, path);
  ReleaseAfterOutput(state);
}

ByteArray JpegBytesAndRelease(ResizeState& state, jpeg::cJpeg& encoder) {
  // Taken into a local first, because the release destroys the encoder that `encoder` refers to.
  ByteArray bytes = encoder.SaveBinary();
  ReleaseAfterOutput(state);
  return bytes;
}

void OutputJpegFile(ResizeState& state, gdi::HDC canvas, int32_t width, int32_t height,
                    FactorSet factors, const std::string& path) {
  SaveJpegFileAndRelease(state, SampleIntoNewEncoder(state, canvas, width, height, factors), path);
}

ByteArray OutputJpegBytes(ResizeState& state, gdi::HDC canvas, int32_t width, int32_t height,
                          FactorSet factors) {
  return JpegBytesAndRelease(state, SampleIntoNewEncoder(state, canvas, width, height, factors));
}

}  // namespace pictora::facade
