// PictureFromBytes.
#include "facade/picture_loading.h"

#include "base/notice.h"

namespace pictora::facade {
namespace {

constexpr const char* kNeedBytes = "You must pass a non-empty byte array to this function!";

}  // namespace

picture::PicturePtr PictureFromBytes(const ByteArray& bytes) {
  if (!bytes.allocated()) {
    ReportNotice(kNeedBytes);
    return nullptr;
  }
  if (bytes.size() == 0) return nullptr;
  // Bytes that are no picture we read, like memory that runs out, simply give no picture.
  return picture::LoadPictureFromBytes(bytes.span());
}

}  // namespace pictora::facade
