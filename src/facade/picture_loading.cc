// PictureFromBytes.
#include "facade/picture_loading.h"

#include "base/notice.h"

namespace pictora::facade {
namespace {

constexpr const char* kNeedBytes = "You must pass a non-empty byte array to this function!";

}  // namespace

namespace {

// False, with the notice for an unallocated array, when the bytes can give no picture.
bool MayHoldPicture(const ByteArray& bytes) {
  if (!bytes.allocated()) {
    ReportNotice(kNeedBytes);
    return false;
  }
  return bytes.size() != 0;
}

}  // namespace

// Bytes that are no picture we read, like memory that runs out, simply give no picture.
picture::PicturePtr PictureFromBytes(const ByteArray& bytes) {
  return MayHoldPicture(bytes) ? picture::LoadPictureFromBytes(bytes.span()) : nullptr;
}

picture::PicturePtr PictureFromBytes(const std::shared_ptr<const ByteArray>& bytes,
                                     const std::shared_ptr<picture::KeptPixels>& kept,
                                     picture::Keeping keeping) {
  if (bytes == nullptr) return PictureFromBytes(ByteArray());
  if (!MayHoldPicture(*bytes)) return nullptr;
  // The picture shares the array's vector, keeping the array alive while it needs it.
  return picture::LoadPictureFromShared(picture::SharedBytes(bytes, &bytes->vector()), kept,
                                        keeping);
}

}  // namespace pictora::facade
