// Face lookup: which font files a face name gives, through the configuration compiled
// into the component (fonts.conf), never the machine's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pictora::text {

extern const char kFontsConf[];

// One face of a font file, with the characters it has.
class FaceCandidate {
 public:
  FaceCandidate(std::string path, int32_t index, std::shared_ptr<const void> charset);
  const std::string& path() const { return path_; }
  int32_t index() const { return index_; }
  bool HasCharacter(char32_t c) const;

 private:
  std::string path_;
  int32_t index_;
  std::shared_ptr<const void> charset_;  // the face's FcCharSet
};

// The faces for `family`: the face the name gives first, then the fallback faces in the
// order fontconfig sorts them, each face once. Empty only when no font is installed.
// Thread-safe; the configuration is loaded on the first call.
std::vector<FaceCandidate> FacesFor(std::string_view family);

}  // namespace pictora::text
