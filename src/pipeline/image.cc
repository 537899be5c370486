/*
 * Keeps one shared state behind each image and puts off decoding until samples are wanted. A file
 * is read whole into memory, its header is parsed and checked against the pixel limit, and the
 * encoded bytes stay in the state for later decodes. The first request for full-size pixels
 * decodes them once under a once-flag and later requests share that result; a reducing operation
 * may instead get a separate, smaller JPEG decode. Images built from samples arrive with the flag
 * already spent, so they never reach the decoder.
 */
#include "pipeline/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "base/limits.h"
#include "pipeline/exif_block.h"
#include "platform/picture.h"

namespace pictora::pipeline {

// Copies of an Image point at the same State, so a decode made through one serves them all. The
// last two fields are mutable because const accessors fill them; pixels is to be read only after
// passing decoded_once.
struct Image::State {
  std::shared_ptr<const std::vector<uint8_t>> bytes;  // null for an image made in memory
  std::string format;
  int32_t width = 0, height = 0;
  std::optional<bool> header_alpha;
  std::vector<uint8_t> exif;
  mutable std::once_flag decoded_once;
  mutable std::shared_ptr<const Pixels> pixels;
};

namespace {

void CheckPixelLimit(int64_t width, int64_t height) {
  // The sides are capped before they are multiplied, so the product stays below 2^32. There is no
  // lower bound here: NewPixels and FromPixels refuse sides below 1 before calling.
  if (width > 65535 || height > 65535 ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > CurrentLimits().max_pixels) {
    throw Error(ErrorKind::kLimit, "the picture of " + std::to_string(width) + " x " +
                                       std::to_string(height) +
                                       " pixels is over the resource limits");
  }
}

Pixels Decode(const std::vector<uint8_t>& bytes, uint32_t denominator) {
  std::optional<picture::PipelinePixels> decoded;
  try {
    // Failures come in two forms, an exception when memory runs out and an empty result for bad
    // data; each becomes an Error of its own kind.
    decoded = picture::DecodeForPipeline(bytes, denominator);
  } catch (const std::bad_alloc&) {
    throw Error(ErrorKind::kLimit, "out of memory decoding the picture");
  }
  if (!decoded) throw Error(ErrorKind::kDecode, "the picture's data is damaged or cut short");
  Pixels p;
  p.width = decoded->width, p.height = decoded->height, p.channels = decoded->channels;
  p.data = std::move(decoded->data);
  return p;
}

}  // namespace

Pixels NewPixels(int64_t width, int64_t height, int32_t channels) {
  if (width < 1 || height < 1)
    throw Error(ErrorKind::kValue, "a picture needs at least one pixel each way");
  CheckPixelLimit(width, height);
  // Computed in 64 bits: 65535 x 65535 x 4 is about 17 billion, beyond 32 bits. The byte limit is
  // separate from the pixel limit, as the same size costs a third more with alpha.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * channels;
  if (bytes > CurrentLimits().max_bitmap_bytes)
    throw Error(ErrorKind::kLimit, "the picture's pixels are over the resource limits");
  Pixels p;
  p.width = static_cast<int32_t>(width), p.height = static_cast<int32_t>(height);
  p.channels = channels;
  try {
    p.data.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    throw Error(ErrorKind::kLimit, "out of memory for a picture of " + std::to_string(width) +
                                       " x " + std::to_string(height) + " pixels");
  }
  return p;
}

Image Image::FromPixels(Pixels pixels) {
  if (pixels.channels != 3 && pixels.channels != 4)
    throw Error(ErrorKind::kValue, "a picture has 3 (RGB) or 4 (RGBA) channels");
  if (pixels.width < 1 || pixels.height < 1)
    throw Error(ErrorKind::kValue, "a picture needs at least one pixel each way");
  CheckPixelLimit(pixels.width, pixels.height);
  // Row() computes addresses from width and channels without a bounds check, so the buffer must be
  // exactly stride * height: 10 x 4 RGB needs 120 bytes.
  if (pixels.data.size() != pixels.stride() * static_cast<size_t>(pixels.height))
    throw Error(ErrorKind::kValue, "the samples do not match the picture's size");
  Image image;
  image.state_ = std::make_shared<State>();
  State& s = *image.state_;
  s.width = pixels.width, s.height = pixels.height, s.header_alpha = pixels.has_alpha();
  s.pixels = std::make_shared<const Pixels>(std::move(pixels));
  // Spends the flag with an empty call, so that shared_pixels() returns the samples set above and
  // does not try to decode the null bytes.
  std::call_once(s.decoded_once, [] {});
  return image;
}

Image Image::Open(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  if (bytes == nullptr) throw Error(ErrorKind::kDecode, "no bytes to read a picture from");
  const std::optional<picture::PictureHeader> header = picture::ReadPictureHeader(*bytes);
  if (!header) throw Error(ErrorKind::kDecode, "the data is not a picture of a format we read");
  // Checked on the header alone, so an oversized picture is refused before any memory goes to its
  // pixels.
  CheckPixelLimit(header->width, header->height);
  Image image;
  image.state_ = std::make_shared<State>();
  State& s = *image.state_;
  s.format = header->format;
  s.width = header->width, s.height = header->height, s.header_alpha = header->has_alpha;
  // Must come before the move below, which leaves `bytes` null.
  s.exif = ExifWithOrientationReset(*bytes);
  s.bytes = std::move(bytes);
  return image;
}

Image Image::OpenFile(const std::string& path) {
  // A NUL inside the name would end it early in c_str(), and a different file would be opened.
  if (path.empty() || path.find('\0') != std::string::npos)
    throw Error(ErrorKind::kFile, "the file name is empty or malformed", EINVAL);
  // Opened without blocking and checked once open: a FIFO or device is never read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Error(ErrorKind::kFile, path + ": " + std::strerror(errno), errno);
  // Closes the descriptor on every way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw Error(ErrorKind::kFile, path + ": " + std::strerror(errno), errno);
  if (S_ISDIR(st.st_mode)) throw Error(ErrorKind::kFile, path + ": is a folder", EISDIR);
  if (!S_ISREG(st.st_mode)) throw Error(ErrorKind::kFile, path + ": not a regular file", EINVAL);
  // Checked before the buffer is allocated, since its size comes straight from the file's length.
  if (static_cast<uint64_t>(st.st_size) > CurrentLimits().max_bitmap_bytes)
    throw Error(ErrorKind::kLimit, path + ": the file is over the resource limits");
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // read() may return less than asked, so it is repeated until the buffer is full. An interrupted
  // call is retried; end of file before that means the file shrank after fstat, and the buffer is
  // then cut to what was read.
  while (done < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(ErrorKind::kFile, path + ": " + std::strerror(errno), errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes->resize(done);
  return Open(std::move(bytes));
}

int32_t Image::width() const { return state_->width; }
int32_t Image::height() const { return state_->height; }
const std::string& Image::format() const { return state_->format; }
const std::vector<uint8_t>& Image::exif() const { return state_->exif; }

bool Image::has_alpha() const {
  // When the header left this open, the answer costs a full decode and can throw as pixels() does.
  if (state_->header_alpha) return *state_->header_alpha;
  return pixels().has_alpha();
}

std::shared_ptr<const Pixels> Image::shared_pixels() const {
  const State& s = *state_;
  // Concurrent first callers wait for a single decode. If it throws, the flag stays unset and the
  // next call tries again. The size must match the header because width() and height() have
  // already reported it and the limit was checked on it.
  std::call_once(s.decoded_once, [&] {
    Pixels p = Decode(*s.bytes, 1);
    if (p.width != s.width || p.height != s.height)
      throw Error(ErrorKind::kDecode, "the picture's data does not match its header");
    s.pixels = std::make_shared<const Pixels>(std::move(p));
  });
  return s.pixels;
}

// The reference stays valid after the temporary pointer is gone, because the state holds its own
// for as long as an image shares it.
const Pixels& Image::pixels() const { return *shared_pixels(); }

std::shared_ptr<const Pixels> Image::PixelsForReduction(int64_t target_width,
                                                        int64_t target_height) const {
  const State& s = *state_;
  if (s.format != "jpeg" || s.bytes == nullptr) return shared_pixels();
  // The reduced decode averages whole blocks, and the operation's filter, widened by what
  // reduction is left, takes it the rest of the way: as large a step as keeps the target.
  uint32_t denominator = 1;
  for (uint32_t d : {8u, 4u, 2u}) {
    // Sides round up: 1001 at 1/2 gives 501. For a 4000 x 3000 source and a 900 x 700 target, 1/8
    // gives 500 x 375, too small, and 1/4 gives 1000 x 750, which is taken.
    const int64_t w = (s.width + d - 1) / d, h = (s.height + d - 1) / d;
    if (w >= target_width && h >= target_height) {
      denominator = d;
      break;
    }
  }
  if (denominator == 1) return shared_pixels();
  // Not stored in the state, whose pixels are full size only; each such call decodes afresh.
  return std::make_shared<const Pixels>(Decode(*s.bytes, denominator));
}

}  // namespace pictora::pipeline
