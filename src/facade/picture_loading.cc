// PictureFromBytes.
#include "facade/picture_loading.h"

#include <new>

#include "base/failure.h"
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
  try {
    // Bytes that are no picture we read simply give no picture.
    return picture::LoadPictureFromBytes(bytes.span());
  } catch (const Failure& failure) {
    ReportNotice(failure.number() == static_cast<int32_t>(FailureCode::kSubscriptOutOfRange)
                     ? std::string(kNeedBytes)
                     : FailureNotice(failure));
  } catch (const std::bad_alloc&) {
    ReportNotice(FailureNotice(Failure(FailureCode::kOutOfMemory)));
  }
  return nullptr;
}

}  // namespace pictora::facade
