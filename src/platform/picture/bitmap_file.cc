#include "platform/picture/bitmap_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/failure.h"

namespace pictora::picture {
namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Creating a file whose folder is missing is "folder not found", not "file not found".
Failure CreateFailure(int error) {
  return error == ENOENT ? Failure(FailureCode::kPathNotFound) : FileFailure(error);
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(const uint8_t* bottom_up_rows, int32_t width, int32_t height,
                                 uint32_t stride) {
  const uint32_t pixels = stride * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  out.reserve(54 + pixels);
  out.push_back('B'), out.push_back('M');
  Put(out, 54 + pixels, 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  Put(out, 40, 4);
  Put(out, static_cast<uint32_t>(width), 4);
  Put(out, static_cast<uint32_t>(height), 4);
  Put(out, 1, 2);
  Put(out, 24, 2);
  Put(out, 0, 4);  // BI_RGB
  Put(out, pixels, 4);
  Put(out, 3780, 4);  // 96 dots per inch in dots per metre
  Put(out, 3780, 4);
  Put(out, 0, 4);
  Put(out, 0, 4);
  out.insert(out.end(), bottom_up_rows, bottom_up_rows + pixels);
  return out;
}

void WriteFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) {
    throw Failure(FailureCode::kBadFileName);
  }
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
    temp = path + suffix;
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 16)) throw CreateFailure(errno);
  }
  int error = 0;
  size_t done = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    else done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    throw FileFailure(error);
  }
}

}  // namespace pictora::picture
