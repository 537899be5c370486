#include "platform/picture/colour_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace pictora::picture {
namespace {

// Profiles larger than this are not read (a JPEG could carry 16 MB of profile segments);
// the largest real-world printer profiles are a few megabytes.
constexpr size_t kMaxProfileBytes = size_t{8} << 20;
// Distinct profiles whose transforms are kept. Pictures of one camera or one phone share
// one profile, so a handful of entries serve nearly every upload.
constexpr size_t kCacheEntries = 32;
// How far a profile's colorants (XYZ, D50-adapted) and curves (8-bit steps after the
// sRGB curve is undone) may lie from sRGB's and the profile still be sRGB: what the
// rounding of the profiles that name themselves sRGB spreads over, and far below any
// gamut a camera or a display calls its own.
constexpr double kColorantTolerance = 0.003;
constexpr double kCurveTolerance = 1.0 / 255.0;

void SilentLog(cmsContext, cmsUInt32Number, const char*) {}

// lcms2's own errors go nowhere: a profile it cannot read is simply not used.
cmsContext Lcms() {
  static const cmsContext context = [] {
    cmsContext c = cmsCreateContext(nullptr, nullptr);
    cmsSetLogErrorHandlerTHR(c, SilentLog);
    return c;
  }();
  return context;
}

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct ToneCurveFree {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using ToneCurvePtr = std::unique_ptr<cmsToneCurve, ToneCurveFree>;

// sRGB's colorants and its curve undone, from lcms2's own sRGB profile.
struct SrgbReference {
  cmsCIEXYZ colorants[3];
  ToneCurvePtr inverse;
};

const cmsTagSignature kColorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
const cmsTagSignature kCurveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

const SrgbReference& Srgb() {
  static const SrgbReference reference = [] {
    SrgbReference r{};
    ProfilePtr srgb(cmsCreate_sRGBProfileTHR(Lcms()));
    for (int i = 0; i < 3; ++i) {
      r.colorants[i] = *static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), kColorantTags[i]));
    }
    r.inverse.reset(cmsReverseToneCurve(
        static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), cmsSigRedTRCTag))));
    return r;
  }();
  return reference;
}

bool Near(const cmsCIEXYZ& a, const cmsCIEXYZ& b) {
  return std::fabs(a.X - b.X) <= kColorantTolerance && std::fabs(a.Y - b.Y) <= kColorantTolerance &&
         std::fabs(a.Z - b.Z) <= kColorantTolerance;
}

// True when the curve, followed by sRGB's inverse, returns every 8-bit step to itself.
bool SrgbCurve(const cmsToneCurve* curve, const cmsToneCurve* srgb_inverse) {
  for (int v = 0; v <= 255; ++v) {
    const double x = v / 255.0;
    const double back = cmsEvalToneCurveFloat(
        srgb_inverse, cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(x)));
    if (!(std::fabs(back - x) <= kCurveTolerance)) return false;
  }
  return true;
}

// An RGB matrix-and-curves profile whose colorants and curves are sRGB's. Profiles built
// from tables instead are converted through them.
bool SrgbByColorimetry(cmsHPROFILE profile) {
  if (cmsGetColorSpace(profile) != cmsSigRgbData) return false;
  const SrgbReference& srgb = Srgb();
  for (int i = 0; i < 3; ++i) {
    const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, kColorantTags[i]));
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, kCurveTags[i]));
    if (colorant == nullptr || curve == nullptr || !Near(*colorant, srgb.colorants[i]) ||
        !SrgbCurve(curve, srgb.inverse.get())) {
      return false;
    }
  }
  return true;
}

cmsUInt32Number LcmsFormat(ColourInput input) {
  switch (input) {
    case ColourInput::kBgr:
      return TYPE_BGR_8;
    case ColourInput::kBgra:
      return TYPE_BGRA_8;
    case ColourInput::kCmyk:
      return TYPE_CMYK_8;
    case ColourInput::kCmykInverted:
      return TYPE_CMYK_8_REV;
  }
  return TYPE_BGR_8;
}

ColourTransformPtr MakeTransform(std::span<const uint8_t> icc, ColourInput input) {
  ProfilePtr profile(
      cmsOpenProfileFromMemTHR(Lcms(), icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  if (!profile) return nullptr;
  const bool rgb = input == ColourInput::kBgr || input == ColourInput::kBgra;
  if (cmsGetColorSpace(profile.get()) != (rgb ? cmsSigRgbData : cmsSigCmykData)) return nullptr;
  if (rgb && SrgbByColorimetry(profile.get())) return nullptr;
  ProfilePtr srgb(cmsCreate_sRGBProfileTHR(Lcms()));
  // No one-pixel cache: the transform is shared by threads, and the cache is written on
  // every call.
  const cmsHTRANSFORM transform = cmsCreateTransformTHR(
      Lcms(), profile.get(), LcmsFormat(input), srgb.get(),
      input == ColourInput::kBgra ? TYPE_BGRA_8 : TYPE_BGR_8, INTENT_PERCEPTUAL,
      cmsFLAGS_NOCACHE | (input == ColourInput::kBgra ? cmsFLAGS_COPY_ALPHA : 0));
  if (transform == nullptr) return nullptr;
  return std::make_shared<const ColourTransform>(transform, input);
}

ToneCurvePtr Curve(TransferCurve curve, double gamma) {
  switch (curve) {
    case TransferCurve::kSrgb: {
      const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return ToneCurvePtr(cmsBuildParametricToneCurve(Lcms(), 4, p));
    }
    case TransferCurve::kBt709: {  // the inverse of the camera curve of BT.709
      const cmsFloat64Number p[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
      return ToneCurvePtr(cmsBuildParametricToneCurve(Lcms(), 4, p));
    }
    case TransferCurve::kLinear:
      return ToneCurvePtr(cmsBuildGamma(Lcms(), 1.0));
    case TransferCurve::kGamma:
      return ToneCurvePtr(cmsBuildGamma(Lcms(), gamma));
  }
  return nullptr;
}

bool Plausible(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && y > 1e-6 && x >= 0 && x <= 1 && y <= 1;
}

}  // namespace

ColourTransform::~ColourTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_)); }

void ColourTransform::Convert(const uint8_t* in, uint8_t* out, uint32_t count) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), in, out, count);
}

void ColourTransform::ConvertRows(const pixels::PixelView& rows) const {
  for (int32_t y = 0; y < rows.height; ++y) {
    Convert(rows.Row(y), rows.Row(y), static_cast<uint32_t>(rows.width));
  }
}

ColourTransformPtr TransformToSrgb(std::span<const uint8_t> icc, ColourInput input) {
  if (icc.empty() || icc.size() > kMaxProfileBytes) return nullptr;
  std::string key(1, static_cast<char>(input));
  key.append(reinterpret_cast<const char*>(icc.data()), icc.size());
  static std::mutex mutex;
  static std::map<std::string, ColourTransformPtr> cache;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
  }
  // Made outside the lock: two threads meeting a new profile at once both build it, and
  // the first one stored is kept.
  ColourTransformPtr made = MakeTransform(icc, input);
  const std::lock_guard<std::mutex> lock(mutex);
  if (cache.size() >= kCacheEntries) cache.erase(cache.begin());
  return cache.emplace(std::move(key), std::move(made)).first->second;
}

std::vector<uint8_t> DescribedProfile(const Chromaticities& c, TransferCurve curve, double gamma) {
  if (!Plausible(c.white_x, c.white_y) || !Plausible(c.red_x, c.red_y) ||
      !Plausible(c.green_x, c.green_y) || !Plausible(c.blue_x, c.blue_y)) {
    return {};
  }
  if (curve == TransferCurve::kGamma && !(gamma >= 0.1 && gamma <= 10)) return {};
  const cmsCIExyY white{c.white_x, c.white_y, 1.0};
  const cmsCIExyYTRIPLE primaries{
      {c.red_x, c.red_y, 1.0}, {c.green_x, c.green_y, 1.0}, {c.blue_x, c.blue_y, 1.0}};
  const ToneCurvePtr tone = Curve(curve, gamma);
  if (!tone) return {};
  cmsToneCurve* const curves[3] = {tone.get(), tone.get(), tone.get()};
  ProfilePtr profile(cmsCreateRGBProfileTHR(Lcms(), &white, &primaries, curves));
  if (!profile) return {};
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return {};
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) return {};
  bytes.resize(size);
  // The header's creation time would make every description a different key of the
  // cache; the same description gives the same bytes.
  if (bytes.size() >= 36) std::fill(bytes.begin() + 24, bytes.begin() + 36, uint8_t{0});
  return bytes;
}

std::vector<uint8_t> CicpProfile(const Chromaticities& c, uint16_t transfer) {
  switch (transfer) {
    case 2:   // unspecified
    case 13:  // IEC 61966-2-1 (sRGB)
      return DescribedProfile(c, TransferCurve::kSrgb);
    case 1:   // BT.709
    case 6:   // BT.601
    case 14:  // BT.2020, 10 bits
    case 15:  // BT.2020, 12 bits
      return DescribedProfile(c, TransferCurve::kBt709);
    case 8:
      return DescribedProfile(c, TransferCurve::kLinear);
    case 4:  // BT.470 System M: gamma 2.2
      return DescribedProfile(c, TransferCurve::kGamma, 2.2);
    default:
      return {};
  }
}

}  // namespace pictora::picture
