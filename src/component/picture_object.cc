// Picture objects for scripts: a picture of the picture services behind the platform's
// picture interface (Handle, Width, Height, Type).
#include <filesystem>

#include "base/failure.h"
#include "component/bound_object.h"
#include "component/registry.h"
#include "platform/files.h"
#include "platform/picture.h"

namespace pictora::component {
namespace {

using picture::Picture;
using Args = std::span<Variant>;
using enum MemberKind;

Variant Handle(Picture& p, Args) { return Variant::Int32(static_cast<int32_t>(p.Handle())); }

constexpr MemberBinding<Picture> kBindings[] = {
    {"Handle", kPropertyGet, Handle},
    {"Type", kPropertyGet, Get<&Picture::Type, &Variant::Int16>},
    {"Width", kPropertyGet, Get<&Picture::Width, &Variant::Int32>},
    {"Height", kPropertyGet, Get<&Picture::Height, &Variant::Int32>},
};

}  // namespace

ObjectPtr LoadPicture(const std::string& path) {
  if (path.empty()) throw Failure(FailureCode::kBadFileName);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw Failure(FailureCode::kFileNotFound);
  files::FileRead read = files::ReadPictureFile(path);
  // Too large for any picture: refused before it is read, as LoadSoucePic refuses it.
  if (read.status == files::FileRead::Status::kTooLarge) throw Failure(FailureCode::kOutOfMemory);
  if (read.status == files::FileRead::Status::kRead) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(read.bytes));
    if (picture::PicturePtr p = picture::LoadPictureFromShared(std::move(bytes)))
      return std::make_shared<BoundObject<Picture>>(PictureInterface(), kBindings, std::move(p));
  }
  // What script hosts answer for a file that holds no picture they read.
  throw Failure(FailureCode::kInvalidPicture);
}

}  // namespace pictora::component
