/*
 * Turns a family name into a ranked list of font files by way of fontconfig. A request pattern is
 * built from the name and some fixed traits, completed by substitutions, sorted against the
 * configuration's fonts and reduced to candidates. FacesFor holds the query lock from before it
 * fetches the configuration until the list is done. The candidates own their path and hold their
 * character set, so they stay usable after the query's fontconfig objects are destroyed.
 */
#include "platform/text/font_config.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <set>
#include <utility>

namespace pictora::text {
namespace {

// The configuration, made once from the compiled-in text. fontconfig's own default
// configuration (FONTCONFIG_FILE, /etc/fonts, a user's files) is never read.
FcConfig* Config() {
  static FcConfig* config = [] {
    FcConfig* made = FcConfigCreate();
    if (made != nullptr && (!FcConfigParseAndLoadFromMemory(
                                made, reinterpret_cast<const FcChar8*>(kFontsConf), FcTrue) ||
                            !FcConfigBuildFonts(made))) {
      // A configuration that fails to parse or build is kept as null, and the static is set only
      // once, so later calls do not try again.
      FcConfigDestroy(made);
      made = nullptr;
    }
    return made;
  }();
  return config;
}

// fontconfig's queries are serialised: they are made once per face name and size.
std::mutex& QueryMutex() {
  static std::mutex mutex;
  return mutex;
}

FcPattern* RequestFor(std::string_view family) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  if (!family.empty()) {
    // The view need not end in a zero byte, which fontconfig's C strings require, hence the copy;
    // the pattern then keeps its own.
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  }
  // Fixed language and style, so that neither the locale nor fontconfig's defaults decide
  // between faces: upright, regular weight, outline faces only.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("en"));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  return pattern;
}

}  // namespace

FaceCandidate::FaceCandidate(std::string path, int32_t index, std::shared_ptr<const void> charset)
    : path_(std::move(path)), index_(index), charset_(std::move(charset)) {}

// Without a character set the face counts as having no characters.
bool FaceCandidate::HasCharacter(char32_t c) const {
  return charset_ != nullptr &&
         FcCharSetHasChar(static_cast<const FcCharSet*>(charset_.get()), static_cast<FcChar32>(c));
}

std::vector<FaceCandidate> FacesFor(std::string_view family) {
  std::vector<FaceCandidate> faces;
  std::lock_guard lock(QueryMutex());
  FcConfig* config = Config();
  if (config == nullptr) return faces;
  FcPattern* pattern = RequestFor(family);
  if (pattern == nullptr) return faces;
  // fontconfig expects both substitutions, in this order, before a sort.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (sorted == nullptr) return faces;
  std::set<std::pair<std::string, int32_t>> seen;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
    std::string path(reinterpret_cast<const char*>(file));
    // The list is in rank order, so a repeated file and index keeps its first, best place.
    if (!seen.emplace(path, index).second) continue;
    std::shared_ptr<const void> shared_charset;
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch) {
      // FcCharSetCopy adds a reference instead of duplicating the set; the deleter gives it back
      // when the last candidate sharing it goes.
      shared_charset.reset(FcCharSetCopy(charset), [](const void* c) {
        FcCharSetDestroy(static_cast<FcCharSet*>(const_cast<void*>(c)));
      });
    }
    faces.emplace_back(std::move(path), index, std::move(shared_charset));
  }
  FcFontSetDestroy(sorted);
  return faces;
}

}  // namespace pictora::text
