// Handles that scripts pass are untrusted: every cImage member and the two diagnostic
// methods of Resize are called with random numbers, handles of objects that are gone,
// handles of the wrong kind and random sizes. Nothing may crash, and under ASan+UBSan
// nothing may read or write outside a bitmap; the only failures are the documented ones.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

#include "base/failure.h"
#include "component/bmp_fixture.h"
#include "component/component.h"
#include "platform/gdi.h"
#include "support/temp_folder.h"

namespace pictora::component {
namespace {

using enum MemberKind;

class UntrustedHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(picture_path_, 9, 7);
    picture_ = LoadPicture(picture_path_);
    brush_ = gdi::CreateSolidBrush(0x123456);
    // A context and a bitmap that no longer exist.
    ObjectPtr gone = CreateObject("Pictora.cImage");
    Call(*gone, "Create", {Variant::Int32(4), Variant::Int32(4), Variant::Int16(24)});
    stale_dc_ = static_cast<uint32_t>(Call(*gone, "hdc", {}, kPropertyGet).int32());
    stale_bitmap_ = gdi::GetCurrentObject(stale_dc_, gdi::OBJ_BITMAP);
    gone.reset();
  }
  void TearDown() override { gdi::DeleteObject(brush_); }

  static Variant Call(Object& object, std::string_view name, std::vector<Variant> args,
                      MemberKind kind = kMethod) {
    return Invoke(object, name, kind, args);
  }

  // A handle as a script might pass one.
  int32_t AnyHandle(const std::vector<ObjectPtr>& images) {
    switch (rng_() % 8) {
      case 0:
        return static_cast<int32_t>(rng_());
      case 1:
        return static_cast<int32_t>(stale_dc_);
      case 2:
        return static_cast<int32_t>(stale_bitmap_);
      case 3:
        return static_cast<int32_t>(brush_);
      case 4:
        return Call(*picture_, "Handle", {}, kPropertyGet).int32();  // a bitmap, no context
      case 5:
        return 0;
      default:
        return Call(*images[rng_() % images.size()], "hdc", {}, kPropertyGet).int32();
    }
  }
  int32_t AnySize() {
    switch (rng_() % 16) {
      case 0:
        return std::numeric_limits<int32_t>::min();
      case 1:
        return std::numeric_limits<int32_t>::max();
      case 2:
        return 70'000;
      default:
        return static_cast<int32_t>(rng_() % 60) - 3;
    }
  }
  int16_t AnyBitCount() {
    const int16_t counts[] = {0, 1, 4, 8, 16, 24, 32, -1, 2};
    return counts[rng_() % std::size(counts)];
  }

  pictora::testing::TempFolder folder_;
  std::string picture_path_ = folder_.File("p.bmp");
  ObjectPtr picture_;
  gdi::HBRUSH brush_ = 0;
  gdi::HDC stale_dc_ = 0;
  gdi::HBITMAP stale_bitmap_ = 0;
  std::mt19937 rng_{20261224};
};

// Failures a member may raise for such arguments: overflow of a size, an object or member
// that a picture argument lacks.
const std::set<int32_t> kExpected = {6, 91, 438};

TEST_F(UntrustedHandles, EveryImageMemberSurvivesThem) {
  std::vector<ObjectPtr> images;
  for (int i = 0; i < 4; ++i) images.push_back(CreateObject("Pictora.cImage"));
  for (int round = 0; round < 3000; ++round) {
    Object& image = *images[rng_() % images.size()];
    try {
      switch (rng_() % 12) {
        case 0:
          Call(image, "Create",
               {Variant::Int32(AnySize()), Variant::Int32(AnySize()),
                Variant::Int16(AnyBitCount())});
          break;
        case 1: {
          const ObjectPtr arguments[] = {picture_, images[0], nullptr};
          Variant bits = Variant::Int16(AnyBitCount());
          Call(image, "CopyStdPicture",
               {Variant::Object(arguments[rng_() % 3]), Variant::Ref(&bits)});
          break;
        }
        case 2:
          Call(image, "CopyHDC",
               {Variant::Int32(AnyHandle(images)), Variant::Int32(AnySize()),
                Variant::Int32(AnySize()), Variant::Int16(AnyBitCount()), Variant::Int32(AnySize()),
                Variant::Int32(AnySize())});
          break;
        case 3:
          Call(image, "CopyPalletHDC", {Variant::Int32(AnyHandle(images))});
          break;
        case 4:
          Call(image, "PaintHDC",
               {Variant::Int32(AnyHandle(images)), Variant::Int32(AnySize()),
                Variant::Int32(AnySize()), Variant::Int32(static_cast<int32_t>(rng_()))});
          break;
        case 5:
          Call(image, "Greyscale", {});
          break;
        case 6:
          Call(image, "Resample", {Variant::Int32(AnySize()), Variant::Int32(AnySize())});
          break;
        case 7:
          Call(image, "Mirror", {Variant::Bool(rng_() % 2)});
          break;
        case 8:
          Call(image, "Rotate", {Variant::Int32(90 * static_cast<int32_t>(rng_() % 9) - 360)});
          break;
        case 9: {
          // A copy made here may replace one of the objects, so its handles go stale too.
          const Variant copy = Call(image, "Rotate", {Variant::Int32(90)});
          if (copy.type() == VarType::kObject && copy.object())
            images[rng_() % images.size()] = copy.object();
          break;
        }
        default:
          for (const char* property :
               {"Width", "Height", "BitCount", "hdc", "DIBitsPtr", "BytesPerScanLine"}) {
            Call(image, property, {}, kPropertyGet);
          }
      }
    } catch (const Failure& f) {
      EXPECT_TRUE(kExpected.count(f.number())) << f.number() << " " << f.description();
    }
  }
}

TEST_F(UntrustedHandles, DiagnosticMethodsSurviveThem) {
  ObjectPtr resize = CreateObject("Pictora.Resize");
  std::vector<ObjectPtr> images = {CreateObject("Pictora.cImage")};
  Call(*images[0], "Create", {Variant::Int32(5), Variant::Int32(5), Variant::Int16(24)});
  const std::string out = folder_.File("out.bmp");
  for (int round = 0; round < 60; ++round) {
    const int32_t radius = static_cast<int32_t>(rng_() % 8) - 1;
    try {
      const Variant result = Call(*resize, round % 2 ? "DebugInfo" : "Test2",
                                  {Variant::String(picture_path_), Variant::String(out),
                                   Variant::Int32(static_cast<int32_t>(rng_())),
                                   Variant::Int32(AnyHandle(images)), Variant::Int32(radius)});
      EXPECT_EQ(result.int32(), 0);
      EXPECT_GE(radius, 0);
    } catch (const Failure& f) {
      EXPECT_EQ(f.number(), 11);
      EXPECT_LT(radius, 0);
    }
  }
}

}  // namespace
}  // namespace pictora::component
