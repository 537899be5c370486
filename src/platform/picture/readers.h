// The readers: pure functions from the bytes of a picture file to an owned 24-bit image.
// Each refuses (nullopt) what it cannot read whole: a truncated or malformed file, a
// header that claims more data than the bytes hold, a picture over the pixel limit.
// None reads past its input or allocates from a header field it has not checked; memory
// running out throws std::bad_alloc. With limits.size_only each reads the header alone and
// gives the size with no pixels (what a decode would then make, or refuse for its data).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/picture/image.h"
#include "platform/pixels.h"

namespace pictora::picture {

struct AlphaPicture;  // platform/picture.h

enum class Format { kNone, kBmp, kIco, kJpeg, kGif, kPng, kWebp, kHeif, kWmf, kEmf };

// The format the bytes announce by their signature (never by a file name).
Format DetectFormat(std::span<const uint8_t> bytes);

std::optional<Image> DecodeBmp(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// An uncompressed 24-bit BMP's pixels copied straight into `out` (see CopyPlainDib24);
// false, with nothing written, for any other BMP or bytes that are none.
bool CopyPlainBmp24(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                    const pixels::PixelView& out);
// The pixel rows of an uncompressed 24-bit BMP where they lie in `bytes` (see
// PlainDib24Rows): a view only ever read, valid while the bytes are; nothing for any other
// BMP or bytes that are none.
std::optional<pixels::ConstPixelView> PlainBmp24Rows(std::span<const uint8_t> bytes,
                                                     const DecodeLimits& limits);
// ICO and CUR: the largest entry, BMP (with its AND mask) or PNG.
std::optional<Image> DecodeIco(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
std::optional<Image> DecodeGif(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
std::optional<Image> DecodePng(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// DecodePngKeepingAlpha (platform/picture.h) under the given limits.
std::optional<AlphaPicture> DecodePngAlpha(std::span<const uint8_t> bytes,
                                           const DecodeLimits& limits = {});
// WebP, still or animated (the first frame on its canvas).
std::optional<Image> DecodeWebp(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// HEIC and AVIF: the primary image as shown (HEIC through libheif, AVIF through the
// AVIF reader below).
std::optional<Image> DecodeHeif(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
// The same decoded straight into `out` (24 bits, the picture's size as shown), with no
// picture in between; false when the file cannot be read whole.
bool DecodeHeifInto(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                    const pixels::PixelView& out);
// A HEIF file whose brands name AV1 images: AVIF.
bool IsAvif(std::span<const uint8_t> bytes);
// AVIF through libavif: the same as DecodeHeif and DecodeHeifInto give.
std::optional<Image> DecodeAvif(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});
bool DecodeAvifInto(std::span<const uint8_t> bytes, const DecodeLimits& limits,
                    const pixels::PixelView& out);
// The whole JPEG at full size with its EXIF orientation applied.
std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

// The alpha-keeping readers of the image pipeline (DecodeForPipeline): the same pictures
// as the readers above give, as B,G,R,A with their transparency instead of over white;
// alpha 255 where the file has none.
std::optional<AlphaPicture> DecodeWebpAlpha(std::span<const uint8_t> bytes,
                                            const DecodeLimits& limits = {});
std::optional<AlphaPicture> DecodeGifAlpha(std::span<const uint8_t> bytes,
                                           const DecodeLimits& limits = {});
std::optional<AlphaPicture> DecodeIcoAlpha(std::span<const uint8_t> bytes,
                                           const DecodeLimits& limits = {});
std::optional<AlphaPicture> DecodeHeifAlpha(std::span<const uint8_t> bytes,
                                            const DecodeLimits& limits = {});
std::optional<AlphaPicture> DecodeAvifAlpha(std::span<const uint8_t> bytes,
                                            const DecodeLimits& limits = {});

// Any format above, by its signature.
std::optional<Image> DecodeAny(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace pictora::picture
