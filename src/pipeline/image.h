// The image pipeline's value: an immutable picture of 8-bit sRGB samples, R,G,B or
// R,G,B,A, rows top-down and tightly packed, so that a host can lend the samples to an
// array library without a copy. An image opened from a file's bytes holds only its header
// until an operation first needs its pixels; an operation that reduces the picture asks
// for pixels at a reduced scale (a JPEG is then decoded at 1/2, 1/4 or 1/8, as large a
// step as leaves the target's size).
//
// Operations are free functions from images to a new image (ops.h); nothing ever changes
// an image once made, so images are shared between threads freely.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictora::pipeline {

// Why an operation could not complete. The message is English, for the host's exception.
enum class ErrorKind {
  kDecode,  // not a picture, or damaged data
  kLimit,   // over the resource limits
  kValue,   // an argument of the right type with a value out of its range
  kType,    // an argument of the wrong type
  kFile,    // a file that could not be read or written (`os_error` holds the errno)
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message, int os_error = 0)
      : std::runtime_error(message), kind_(kind), os_error_(os_error) {}
  ErrorKind kind() const { return kind_; }
  int os_error() const { return os_error_; }

 private:
  ErrorKind kind_;
  int os_error_;
};

// Samples of one picture: width * height * channels bytes, channels 3 (R,G,B) or 4
// (R,G,B,A with straight, not premultiplied, alpha; 0 fully transparent).
struct Pixels {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 3;
  std::vector<uint8_t> data;

  size_t stride() const { return static_cast<size_t>(width) * channels; }
  uint8_t* Row(int32_t y) { return data.data() + static_cast<size_t>(y) * stride(); }
  const uint8_t* Row(int32_t y) const { return data.data() + static_cast<size_t>(y) * stride(); }
  bool has_alpha() const { return channels == 4; }
};

// Pixels of a new picture, zero-filled, after checking its size against the limits
// (LimitError past them; ValueError for a side below 1).
Pixels NewPixels(int64_t width, int64_t height, int32_t channels);

class Image {
 public:
  // An image of these pixels (taken over). Throws kValue for a size or channel count the
  // samples do not match.
  static Image FromPixels(Pixels pixels);
  // An image of a picture file's bytes: the header is read now, the pixels at first use.
  // Throws kDecode for bytes that are no picture we read, kLimit for a picture over the
  // pixel limit.
  static Image Open(std::shared_ptr<const std::vector<uint8_t>> bytes);
  // The same for a file (kFile when it cannot be read: a folder, a device or a FIFO is not
  // opened).
  static Image OpenFile(const std::string& path);

  int32_t width() const;
  int32_t height() const;
  // The source file's format ("jpeg", "png", ...), or "" for an image made in memory.
  const std::string& format() const;
  // Whether the samples carry alpha: from the header where the format tells it there,
  // else from the decoded pixels.
  bool has_alpha() const;
  // The source file's EXIF block (TIFF header first) with its orientation set to 1, or
  // empty: what a save with strip=false writes.
  const std::vector<uint8_t>& exif() const;

  // The pixels at full size, decoded once on first use (thread-safe). Throws kDecode for
  // damaged data.
  const Pixels& pixels() const;
  std::shared_ptr<const Pixels> shared_pixels() const;
  // Pixels for an operation that makes a picture of about target_width x target_height:
  // a JPEG source comes decoded at the largest of 1/2, 1/4, 1/8 that still leaves it at
  // least the target's size in both directions; every other image its full pixels.
  std::shared_ptr<const Pixels> PixelsForReduction(int64_t target_width,
                                                   int64_t target_height) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pictora::pipeline
