// Clearing the pictures of libheif's HEVC decoder (libde265) as they are made.
#pragma once

namespace pictora::picture {

// libde265 leaves the coding blocks of a damaged stream that it cannot decode as its picture
// buffers came from the heap, and libheif takes the picture as decoded: a reader would hand
// out bytes of pictures decoded before. From this call on, every decoder libde265 makes
// gets its picture planes cleared before any block is decoded into them. Call once, with
// libheif loaded and before any picture is decoded; a libheif without libde265 (at the
// soname built against) is left as it is.
void ClearNewHevcPictures();

}  // namespace pictora::picture
