// The image pipeline's operations: each takes images and settings and gives a new image
// (or encoded bytes), leaving its inputs as they were. Colours are R, G, B (and A) from 0
// to 255; sizes and positions are in pixels, x to the right and y down from the top-left.
// Failures are thrown as pipeline::Error (image.h) with an English message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/image.h"

namespace pictora::pipeline {

struct Colour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class Fit { kInside, kCover, kFill };
enum class Crop { kCentre, kAttention };
enum class Filter { kNearest, kBox, kBilinear, kBicubic, kLanczos3 };
// Where a text or a mark sits in the picture: at a corner, the middle of an edge or the
// centre, `margin` pixels in from the edges it touches.
enum class Anchor {
  kTopLeft,
  kTop,
  kTopRight,
  kLeft,
  kCentre,
  kRight,
  kBottomLeft,
  kBottom,
  kBottomRight
};

// Thumbnail of at most width x height (height None: as the proportions give). kInside fits
// the picture in the box, kCover fills the box and crops the rest (by `crop`), kFill
// stretches to the box. Lanczos3, after shrink-on-load for JPEG sources.
Image Thumbnail(const Image& image, int64_t width, std::optional<int64_t> height, Fit fit,
                Crop crop);
// Resampling to width x height: the filter's support widened by the reduction factor,
// edge pixels clamped by clipping the window, weights normalised per output pixel, each
// pass rounded to 8 bits. R,G,B,A pictures are filtered with premultiplied alpha.
Image Resize(const Image& image, int64_t width, int64_t height, Filter filter);
Pixels ResizePixels(const Pixels& pixels, int64_t width, int64_t height, Filter filter);
// The rectangle's part inside the picture; kValue when nothing of it is.
Image CropImage(const Image& image, int64_t x, int64_t y, int64_t width, int64_t height);
// Turned counter-clockwise by `degrees`. Multiples of 90 move pixels exactly; other angles
// sample bilinearly (antialias) or by nearest pixel. `expand` grows the canvas to hold the
// whole turned picture; uncovered pixels are `background`.
Image Rotate(const Image& image, double degrees, Colour background, bool antialias, bool expand);
Image Flip(const Image& image);    // top <-> bottom
Image Mirror(const Image& image);  // left <-> right
// Grey by (299 R + 587 G + 114 B) / 1000, rounded, alpha kept; the picture stays RGB(A).
Image Grey(const Image& image);
// The box blur engine (the mean of the clipped square of side 2 * radius + 1, truncated);
// the work per pixel does not grow with the radius.
Image Blur(const Image& image, int64_t radius);
// Gaussian blur of standard deviation `sigma` pixels (kernel to 3 sigma, edges clamped).
Image GaussianBlur(const Image& image, double sigma);
// The same on a plane of one byte a pixel (the text's shadow).
std::vector<uint8_t> GaussianBlurPlane(const std::vector<uint8_t>& plane, int32_t width,
                                       int32_t height, double sigma);

struct Shadow {
  int64_t dx = 2, dy = 2;
  double blur = 3;  // the Gaussian's sigma in pixels; 0 for a hard shadow
  Colour colour{0, 0, 0};
  int64_t opacity = 60;  // percent
};

struct TextOptions {
  std::string font = "DejaVu Sans";
  int64_t size = 24;  // the em in pixels
  Colour colour{255, 255, 255};
  int64_t opacity = 100;  // percent
  std::optional<int64_t> x, y;
  Anchor anchor = Anchor::kBottomRight;
  int64_t margin = 16;
  double angle = 0;  // degrees counter-clockwise
  std::optional<Shadow> shadow;
};
// The inked box of a line: its size and how far the baseline lies below its top.
struct TextBox {
  int32_t width = 0, height = 0, baseline = 0;
};
TextBox MeasureText(const std::string& text, const std::string& font, int64_t size,
                    double angle = 0);
// Draws the line so that its inked box sits at the anchor (or with its top-left at x, y).
Image DrawText(const Image& image, const std::string& text, const TextOptions& options);

struct MarkWidth {
  bool fraction = false;  // value is a fraction in (0, 1] of the base's width
  double value = 0;
};
struct OverlayOptions {
  std::optional<int64_t> x, y;
  Anchor anchor = Anchor::kTopLeft;
  int64_t margin = 0;
  int64_t opacity = 100;
  std::optional<MarkWidth> width;
  std::optional<Colour> key_colour;
  std::optional<Image> mask;
};
// Draws `mark` (its alpha honoured) over the picture.
Image Overlay(const Image& base, const Image& mark, const OverlayOptions& options);

enum class Format { kJpeg, kWebp, kAvif, kPng };
struct EncodeOptions {
  Format format = Format::kJpeg;
  std::optional<int64_t> quality;  // 1-100 (JPEG), 0-100 (WebP, AVIF)
  bool lossless = false;           // WebP only; kValue for JPEG
  bool strip = true;               // false keeps the source's EXIF (orientation 1)
};
// "jpeg"/"jpg", "webp", "avif", "png" (any letter case); kValue otherwise.
Format FormatNamed(const std::string& name);
// The format a file name's suffix names; kValue for an unknown suffix.
Format FormatOfPath(const std::string& path);
std::vector<uint8_t> Encode(const Image& image, const EncodeOptions& options);
// Encodes and writes the file whole through the platform's atomic writer (replacing a
// file that is there). kFile when it cannot be written.
void SaveFile(const Image& image, const std::string& path, const EncodeOptions& options);

}  // namespace pictora::pipeline
