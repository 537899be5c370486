#include "jpeg/cjpeg.h"

#include "base/failure.h"
#include "base/text.h"
#include "jpeg/encoder_state.h"
#include "jpeg/new_file.h"
#include "jpeg/stream.h"

namespace pictora::jpeg {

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
  BuildStream(*state_, kFileCommentText);
  const std::vector<uint8_t> stream = state_->output.Take();
  WriteNewFile(filename, stream);
  return 0;
}

ByteArray cJpeg::SaveBinary() {
  BuildStream(*state_, kBinaryCommentText);
  // The stream and two zero bytes after its end, as callers of this method have always
  // received it.
  return ByteArray(state_->output.Take(2));
}

}  // namespace pictora::jpeg
