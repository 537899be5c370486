// A whole JFIF stream from the sampled planes.
#pragma once

#include <string_view>

#include "jpeg/encoder_state.h"

namespace pictora::jpeg {

// Texts of the second comment segment.
extern const char kFileCommentText[];
extern const char kBinaryCommentText[];

// Builds the Huffman tables and the stream into state.output. Fails with 9 when a plane is
// missing or does not match the picture's size, and passes on the failures of the segments.
void BuildStream(EncoderState& state, std::string_view fixed_comment);

}  // namespace pictora::jpeg
