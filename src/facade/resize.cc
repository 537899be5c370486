// Resize: construction, the write-only properties, loading, and the small methods.
#include "facade/resize.h"

#include "base/notice.h"
#include "facade/picture_loading.h"
#include "facade/resize_output.h"
#include "facade/resize_state.h"

namespace pictora::facade {

Resize::Resize() : state_(std::make_unique<ResizeState>()) {
  // A context that cannot be made now is made by the first method that draws the source.
  try {
    state_->source_dc.Renew();
  } catch (const Failure&) {
  }
}

Resize::~Resize() = default;

void Resize::SetQuality(int32_t value) { state_->quality = value; }
void Resize::SetTxtMarkFont(std::string value) { state_->txt_mark_font = std::move(value); }
void Resize::SetTxtMarkWidth(int32_t value) { state_->txt_mark_width = value; }
void Resize::SetTxtMarkHeight(int32_t value) { state_->txt_mark_height = value; }
void Resize::SetMarkRotate(int32_t value) { state_->mark_rotate = value; }
void Resize::SetTxtMarkItalic(int16_t value) { state_->txt_mark_italic = value; }
void Resize::SetTxtMarkUnderline(int16_t value) { state_->txt_mark_underline = value; }
void Resize::SetTxtMarkStrikethrough(int16_t value) { state_->txt_mark_strikethrough = value; }
void Resize::SetTxtMarkBond(int16_t value) { state_->txt_mark_bond = value; }

void Resize::LoadSoucePic(const std::string& file_path) {
  // A trapped failure gets this fixed message instead of its number and description. A
  // missing or unreadable file is no failure here: the bytes are then unallocated.
  // Beside the routines' own notices, one that names the file and why it gave nothing: the
  // next method's message alone does not tell a missing file from a damaged one.
  std::string trapped;
  state_->kept_source->Clear();
  if (!RunFramed(trapped, [&] {
        FileBytes read = ReadFileBytesWithReason(file_path);
        state_->source_bytes = std::make_shared<const ByteArray>(std::move(read.bytes));
        if (!read.problem.empty())
          ReportNotice(LoadNotice("LoadSoucePic", file_path, read.problem));
      })) {
    state_->error_text = "装载文件失败,请检查路径是否正确!";
  }
}

void Resize::LoadImgMarkPic(const std::string& file_path) {
  RunFramed(state_->error_text, [&] {
    FileBytes read = ReadFileBytesWithReason(file_path);
    state_->mark_bytes = std::move(read.bytes);
    if (!read.problem.empty()) ReportNotice(LoadNotice("LoadImgMarkPic", file_path, read.problem));
  });
}

int32_t Resize::GetSourceInfo(int32_t& width, int32_t& height) {
  ResizeState& s = *state_;
  return RunOnSourcePicture(s, [&] {
    const SourceSize size = SourcePictureSize(s);
    width = size.width;
    height = size.height;
  });
}

std::string Resize::ErrorInfo() const { return state_->error_text; }

std::string Resize::CopyRight() const {
  return std::string(kLibraryHelpText) + "\r\nVersion 3.0\r\nLinux edition";
}

int32_t Resize::Free() {
  state_->ReleaseGraphics();
  state_->kept_source->Clear();
  return 1;
}

void Resize::OnStartPage() {}

}  // namespace pictora::facade
