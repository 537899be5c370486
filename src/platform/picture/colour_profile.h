// Colour profiles: a picture that carries one other than sRGB is converted to sRGB while it
// is decoded (lcms2, perceptual intent). A profile that is sRGB by its colorimetry, whatever
// its name, needs no conversion, so such pictures keep exactly the bytes they had without one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/pixels.h"

namespace pictora::picture {

// How the pixels handed to a transform are laid out.
enum class ColourInput : uint8_t {
  kBgr,           // 3 bytes a pixel, B G R
  kBgra,          // 4 bytes a pixel, B G R A; the alpha is kept as it is
  kCmyk,          // 4 bytes a pixel, ink amounts (0 = no ink)
  kCmykInverted,  // 4 bytes a pixel, 255 - ink (Adobe's CMYK and YCCK JPEGs)
};

// A conversion from one profile to sRGB, made once and shared by every picture that
// carries the same profile bytes. Converting is thread-safe.
class ColourTransform {
 public:
  explicit ColourTransform(void* handle, ColourInput input) : handle_(handle), input_(input) {}
  ~ColourTransform();
  ColourTransform(const ColourTransform&) = delete;
  ColourTransform& operator=(const ColourTransform&) = delete;

  ColourInput input() const { return input_; }
  // `count` pixels of the input layout to B,G,R (B,G,R,A for kBgra; in place for kBgr and
  // kBgra: `in` may equal `out`).
  void Convert(const uint8_t* in, uint8_t* out, uint32_t count) const;
  // Every row of a B,G,R picture, in place.
  void ConvertRows(const pixels::PixelView& rows) const;

 private:
  void* handle_;  // the lcms2 transform
  ColourInput input_;
};
using ColourTransformPtr = std::shared_ptr<const ColourTransform>;

// The transform for an embedded ICC profile, from the cache of transforms keyed by the
// profile's bytes. nullptr when the pixels are used as they are: the profile is sRGB by
// its colorimetry, cannot be read, or describes another colour space than `input` has.
ColourTransformPtr TransformToSrgb(std::span<const uint8_t> icc, ColourInput input);

// A profile described by its chromaticities and transfer curve (PNG cHRM and gAMA, the
// nclx colour description of HEIF files), as ICC bytes for TransformToSrgb.
struct Chromaticities {
  double white_x, white_y, red_x, red_y, green_x, green_y, blue_x, blue_y;
};
enum class TransferCurve : uint8_t { kSrgb, kBt709, kLinear, kGamma };
// `gamma` is the decoding exponent for kGamma (2.2 for a PNG gAMA of 45455). Empty when
// the description is degenerate (no profile can be built from it).
std::vector<uint8_t> DescribedProfile(const Chromaticities& c, TransferCurve curve,
                                      double gamma = 1.0);
// The same for a HEIF file's nclx description: its chromaticities and its transfer
// characteristics by their H.273 code. Empty for the curves no profile stands for (PQ,
// HLG, logarithmic: HDR or film material, shown as it is).
std::vector<uint8_t> CicpProfile(const Chromaticities& c, uint16_t transfer);

}  // namespace pictora::picture
