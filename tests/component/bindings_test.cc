// The Resize and cJpeg bindings give scripts the variant types their members promise:
// GetSourceInfo writes back 32-bit integers, OutputBinary answers with a byte array, an
// empty variant or the 16-bit 0, SaveBinary with a byte array.
#include <gtest/gtest.h>

#include "component/bmp_fixture.h"
#include "component/component.h"
#include "support/failure_number.h"
#include "support/temp_folder.h"

namespace pictora::component {
namespace {

using pictora::testing::FailureNumberOf;

using enum MemberKind;

// Each test gets its own temporary folder with a 30 x 20 bitmap in it, and a new Resize object
// that has loaded nothing yet.
class ResizeBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteBmp(picture_, 30, 20); }

  Variant Call(std::string_view name, std::vector<Variant> args = {}) {
    return Invoke(*resize_, name, kMethod, args);
  }

  // The order of these members matters: picture_ is built from folder_, so folder_ must be
  // declared, and so initialised, first.
  pictora::testing::TempFolder folder_;
  std::string picture_ = folder_.File("p.bmp");
  ObjectPtr resize_ = CreateObject("Pictora.Resize");
};

TEST_F(ResizeBindingTest, GetSourceInfoWritesBackLongs) {
  // Starting w as a string shows two things: the call before loading leaves it alone, and the call
  // after loading replaces its type as well as its value.
  Variant w = Variant::String("unchanged"), h;
  EXPECT_EQ(Call("GetSourceInfo", {Variant::Ref(&w), Variant::Ref(&h)}).int32(), 0);
  EXPECT_EQ(w.string(), "unchanged");
  EXPECT_TRUE(Call("LoadSoucePic", {Variant::String(picture_)}).empty());
  EXPECT_EQ(Call("GetSourceInfo", {Variant::Ref(&w), Variant::Ref(&h)}).int32(), 1);
  ASSERT_EQ(w.type(), VarType::kInt32);
  ASSERT_EQ(h.type(), VarType::kInt32);
  EXPECT_EQ(w.int32(), 30);
  EXPECT_EQ(h.int32(), 20);
}

TEST_F(ResizeBindingTest, OutputBinaryResultTypes) {
  const std::vector<Variant> size = {Variant::Int32(10), Variant::Int32(8), Variant::Int32(0)};
  // Nothing is loaded yet, so the answer is an empty variant.
  EXPECT_TRUE(Invoke(*resize_, "OutputBinary", kMethod, size).empty());
  Call("LoadSoucePic", {Variant::String(picture_)});
  const Variant jpeg = Invoke(*resize_, "OutputBinary", kMethod, size);
  ASSERT_EQ(jpeg.type(), VarType::kBytes);
  EXPECT_EQ(jpeg.bytes().data()[0], 0xFF);
  // A picture of 2^30 x 2^30 pixels cannot be made. The method then answers a 16-bit 0 instead of
  // throwing, and the failure is read from ErrorInfo, where the test compares just the number and
  // its colon.
  const std::vector<Variant> huge = {Variant::Int32(1 << 30), Variant::Int32(1 << 30),
                                     Variant::Int32(3)};
  const Variant zero = Invoke(*resize_, "OutputBinary", kMethod, huge);
  ASSERT_EQ(zero.type(), VarType::kInt16);
  EXPECT_EQ(zero.int16(), 0);
  EXPECT_EQ(Call("ErrorInfo").string().substr(0, 2), "6:");
}

TEST(JpegBinding, PropertiesAndSaveBinary) {
  ObjectPtr jpeg = CreateObject("Pictora.cJpeg");
  EXPECT_EQ(Invoke(*jpeg, "Quality", kPropertyGet, {}).int32(), 75);
  // The string "90" reads back as the integer 90, and the lower-case name on the next line finds
  // the same property.
  Invoke(*jpeg, "Quality", kPropertyPut, std::vector{Variant::String("90")});
  EXPECT_EQ(Invoke(*jpeg, "quality", kPropertyGet, {}).int32(), 90);
  EXPECT_EQ(FailureNumberOf([&] {
              Invoke(*jpeg, "SetSamplingFrequencies", kMethod, std::vector(6, Variant::Int32(5)));
            }),
            1);
  const std::vector<Variant> area = {Variant::Int32(0), Variant::Int32(8), Variant::Int32(8)};
  EXPECT_EQ(Invoke(*jpeg, "SampleHDC", kMethod, area).int32(), 0);  // lSrcLeft, lSrcTop: 0
  // SaveBinary still answers with a byte array after a SampleHDC that returned 0; the type is
  // checked, not the contents.
  EXPECT_EQ(Invoke(*jpeg, "SaveBinary", kMethod, {}).type(), VarType::kBytes);
}

}  // namespace
}  // namespace pictora::component
