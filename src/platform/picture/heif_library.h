// libheif, opened on the first HEIC or AVIF picture rather than when the process starts.
// Loading it brings in its HEVC and AV1 codecs, about 9 ms of start-up in every process
// (a page script's interpreter, each worker of the folder command) that most never use.
#pragma once

#include <libheif/heif.h>

namespace pictora::picture {

// The functions of libheif the reader calls, under their own names without the prefix.
struct HeifLibrary {
// The argument is pasted and declared, not an expression, so it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define PICTORA_HEIF_FUNCTION(name) decltype(&heif_##name) name;
#include "platform/picture/heif_functions.inc"
#undef PICTORA_HEIF_FUNCTION
};

// The library, loaded and resolved once for the whole process (safe from any thread);
// null when it cannot be opened or lacks a function, so that HEIF files are no pictures.
const HeifLibrary* Heif();

}  // namespace pictora::picture
