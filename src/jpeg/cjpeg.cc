#include "jpeg/cjpeg.h"

#include "base/failure.h"
#include "base/text.h"
#include "jpeg/encoder_state.h"
#include "jpeg/stream.h"
#include "platform/files.h"

namespace pictora::jpeg {
namespace {

// The early tests of a save: 1 for an empty name; 2 when something holds the name (a link
// counts, even one that leads nowhere) or the lookup itself fails (a malformed name); 0
// when the name is free. A folder, or a link to one, does not count here: writing over it
// then fails with 75.
int32_t CheckNewFileName(const std::string& path) {
  if (path.empty()) return 1;
  int error;
  switch (files::KindOfEntry(path, &error)) {
    case files::PathKind::kMissing:
    case files::PathKind::kDirectory:
      return 0;
    case files::PathKind::kLink:
      return files::KindOfPath(path, &error) == files::PathKind::kDirectory ? 0 : 2;
    case files::PathKind::kRegular:
    case files::PathKind::kSystem:
    case files::PathKind::kFailed:
      return 2;
  }
  return 2;
}

}  // namespace

cJpeg::cJpeg() : state_(std::make_unique<EncoderState>()) {
  SetSamplingFrequencies(2, 2, 1, 1, 1, 1);
  SetQuality(75);
}

cJpeg::~cJpeg() = default;

void cJpeg::SetQuality(int32_t quality) {
  if (quality < 1 || quality > 100) return;
  EncoderState& s = *state_;
  s.quality = quality;
  s.quant[0].entries = ScaledQuantEntries(kBaseLuminanceQuant, quality);
  s.quant[1].entries = ScaledQuantEntries(kBaseChrominanceQuant, quality);
  PrepareDivisors(s.quant[0]);
  PrepareDivisors(s.quant[1]);
}

int32_t cJpeg::Quality() const { return state_->quality; }

void cJpeg::SetSamplingFrequencies(int32_t h1, int32_t v1, int32_t h2, int32_t v2, int32_t h3,
                                   int32_t v3) {
  // Every check comes first: a refused call leaves the old components and planes.
  state_->set = MakeComponents(h1, v1, h2, v2, h3, v3);
}

void cJpeg::SetComment(std::string_view utf8) {
  if (CharacterCount(utf8) > 65535) throw Failure(1, "Illegal Comment Length");
  state_->comment = std::string(utf8);
}

const std::string& cJpeg::Comment() const { return state_->comment; }

int32_t cJpeg::SaveFile(const std::string& filename) {
  const int32_t status = CheckNewFileName(filename);
  if (status != 0) return status;
  // Never over a file that appeared since the early tests, never a partial file.
  files::WriteWholeFile(filename, FileStream(), files::WriteMode::kNeverReplace);
  return 0;
}

std::vector<uint8_t> cJpeg::FileStream() {
  BuildStream(*state_, kFileCommentText);
  return state_->output.Take();
}

ByteArray cJpeg::SaveBinary() {
  BuildStream(*state_, kBinaryCommentText);
  // The stream and two zero bytes after its end, as callers of this method have always
  // received it.
  return ByteArray(state_->output.Take(2));
}

}  // namespace pictora::jpeg
