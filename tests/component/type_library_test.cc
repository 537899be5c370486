/*
 * Checks the component's published type description against values written out here by hand, then
 * the two entry points that turn a program identifier or a path into an object. The tables come
 * from PictoraTypeLibrary and the three interface accessors, and the tests only read them. Two
 * helpers serve the table tests: one flattens an interface's member names into a single string,
 * the other finds one parameter by member and name. A change to a member, its position, a default
 * or a file flag therefore has to be made here as well.
 */
#include "component/type_library.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "base/text.h"
#include "component/dispatch.h"
#include "component/registry.h"
#include "support/failure_number.h"

namespace pictora::component {
namespace {

using pictora::testing::FailureNumberOf;

// Joins the names in table order, each followed by a space, so one string comparison covers
// presence, order and repeats. The trailing space is why the expected strings end in one.
std::string Names(const InterfaceInfo& i) {
  std::string names;
  for (const MemberInfo& m : i.members) names += std::string(m.name) + " ";
  return names;
}

// The result refers into the interface's own tables, so the interface must outlive it. Members
// that share a name are searched in turn until one has the parameter.
const ParamInfo& Param(const InterfaceInfo& i, std::string_view member, std::string_view name) {
  for (const MemberInfo& m : i.members) {
    if (m.name != member) continue;
    for (const ParamInfo& p : m.params) {
      if (p.name == name) return p;
    }
  }
  // A misspelt or removed parameter ends the test with its member and name in the exception,
  // instead of comparing against some other entry.
  throw std::out_of_range(std::string(member) + "." + std::string(name));
}

TEST(TypeLibrary, LibraryAndInterfaces) {
  const TypeLibrary& lib = PictoraTypeLibrary();
  EXPECT_EQ(lib.name, "Pictora");
  EXPECT_EQ(lib.help_text, "Brindo Image Library7.0");
  EXPECT_EQ(lib.major_version, 3);
  EXPECT_EQ(lib.minor_version, 0);
  // Fatal, because the lines after it index the first three entries.
  ASSERT_EQ(lib.interfaces.size(), 3u);
  EXPECT_EQ(lib.interfaces[0].prog_id, "Pictora.Resize");
  EXPECT_EQ(lib.interfaces[1].prog_id, "Pictora.cJpeg");
  EXPECT_EQ(lib.interfaces[2].prog_id, "Pictora.cImage");
}

TEST(TypeLibrary, MembersInInterfaceOrder) {
  EXPECT_EQ(Names(ResizeInterface()),
            "Quality TxtMarkFont TxtMarkWidth TxtMarkHeight MarkRotate TxtMarkItalic "
            "TxtMarkUnderline TxtMarkStrikethrough TxtMarkBond LoadSoucePic LoadImgMarkPic "
            "OutputSpic OutputBinary CropImage AddTxtMark AddImgMark AddImgMarkByPng RotateImg "
            "DebugInfo Test2 GetSourceInfo ErrorInfo CopyRight Free OnStartPage ");
  // Quality and Comment stand twice here because each has two entries under one name; the order of
  // the entries is part of the check.
  EXPECT_EQ(Names(JpegInterface()),
            "Quality Quality SetSamplingFrequencies SampleHDC Comment Comment SaveFile "
            "SaveBinary ");
  EXPECT_EQ(Names(ImageInterface()),
            "Width Height BitCount hdc DIBitsPtr BytesPerScanLine Create CopyStdPicture CopyHDC "
            "CopyPalletHDC PaintHDC Greyscale Resample Mirror Rotate ");
}

// Two entries may share a dispatch id only if they have the same name and differ in kind.
TEST(TypeLibrary, DispatchIdsAreUniqueExceptForPropertyPairs) {
  for (const InterfaceInfo& i : PictoraTypeLibrary().interfaces) {
    std::map<int32_t, std::string_view> owner;
    std::set<std::pair<int32_t, MemberKind>> seen;
    for (const MemberInfo& m : i.members) {
      // emplace keeps the first name stored for an id. For a property with two entries, the second
      // finds the id taken (fresh is false) but the name equal, so it passes; another name on that
      // id fails.
      auto [it, fresh] = owner.emplace(m.dispid, m.name);
      EXPECT_TRUE(fresh || it->second == m.name) << i.name << "." << m.name;
      // The pair of id and kind must be new, which catches the same accessor listed twice,
      // something the name check lets through.
      EXPECT_TRUE(seen.emplace(m.dispid, m.kind).second) << i.name << "." << m.name;
    }
  }
}

TEST(TypeLibrary, OptionalParametersAndTheirDefaults) {
  const InterfaceInfo& r = ResizeInterface();
  const std::pair<std::string_view, int32_t> text_mark[] = {
      {"nTxtOpacity", 100}, {"nShadeColor", 0},    {"nShadeOpacity", 100},
      {"nShadeAngle", 45},  {"nShadeDistance", 0}, {"nShadeBlur", 0}};
  for (const auto& [name, value] : text_mark) {
    const ParamInfo& p = Param(r, "AddTxtMark", name);
    EXPECT_TRUE(p.optional) << name;
    EXPECT_EQ(DefaultOf(p).int32(), value) << name;
  }
  EXPECT_FALSE(Param(r, "AddTxtMark", "lLeft").optional);
  EXPECT_EQ(DefaultOf(Param(r, "AddImgMark", "MaskFile")).string(), "");
  EXPECT_EQ(DefaultOf(Param(r, "RotateImg", "autoSize")).boolean(), kTrue);
  EXPECT_TRUE(Param(r, "GetSourceInfo", "Width").by_ref);
  EXPECT_TRUE(Param(r, "OnStartPage", "PassedScriptingContext").by_ref);
  EXPECT_FALSE(Param(r, "CropImage", "lLeft").by_ref);
  EXPECT_EQ(Param(r, "OutputSpic", "w").type, VarType::kSingle);

  const ParamInfo& left = Param(JpegInterface(), "SampleHDC", "lSrcLeft");
  EXPECT_TRUE(left.optional);
  EXPECT_EQ(DefaultOf(left).int32(), 0);

  const InterfaceInfo& img = ImageInterface();
  const ParamInfo& rop = Param(img, "PaintHDC", "eRop");
  EXPECT_TRUE(rop.optional && rop.by_ref);
  // 13369376 is 0x00CC0020 in hexadecimal.
  EXPECT_EQ(DefaultOf(rop).int32(), 13369376);
  // Only the type of this default is checked, not its value.
  EXPECT_EQ(DefaultOf(Param(img, "CopyHDC", "iBitCount")).type(), VarType::kInt16);
  EXPECT_FALSE(Param(img, "CopyHDC", "iBitCount").by_ref);
  EXPECT_TRUE(Param(img, "CopyHDC", "lSrcTop").by_ref);
  EXPECT_TRUE(Param(img, "Mirror", "Vertical").by_ref);
}

// Every parameter that names a file, and whether the call writes it: what a host maps or
// passes as bytes. Nothing else is flagged, and only strings are.
TEST(TypeLibrary, FileNameParametersAndWhetherTheyAreWritten) {
  std::set<std::string> flagged;
  for (const InterfaceInfo& i : PictoraTypeLibrary().interfaces) {
    for (const MemberInfo& m : i.members) {
      for (const ParamInfo& p : m.params) {
        // Reads as an implication: a parameter marked as written must also be marked as naming a
        // file. It runs before the skip below so that unflagged parameters are covered too.
        EXPECT_TRUE(p.names_a_file || !p.writes_the_file) << m.name << "." << p.name;
        if (!p.names_a_file) continue;
        EXPECT_EQ(p.type, VarType::kString) << m.name << "." << p.name;
        // The direction is part of the entry, so a flag flipped from reads to writes shows up as
        // one missing and one extra string. The interface is not part of it, so equal member and
        // parameter names on two interfaces would merge.
        flagged.insert(std::string(m.name) + "." + std::string(p.name) +
                       (p.writes_the_file ? " writes" : " reads"));
      }
    }
  }
  const std::set<std::string> expected = {"LoadSoucePic.FilePath reads",
                                          "LoadImgMarkPic.FilePath reads",
                                          "OutputSpic.strOutputPic writes",
                                          "CropImage.TargetFile writes",
                                          "AddTxtMark.TargetFile writes",
                                          "AddImgMark.TargetFile writes",
                                          "AddImgMark.MaskFile reads",
                                          "AddImgMarkByPng.TargetFile writes",
                                          "AddImgMarkByPng.pngFile reads",
                                          "RotateImg.TargetFile writes",
                                          "DebugInfo.srcFile reads",
                                          "DebugInfo.SaveFile writes",
                                          "Test2.srcFile reads",
                                          "Test2.SaveFile writes",
                                          "SaveFile.Filename writes"};
  // Set equality works both ways: a newly flagged parameter fails just as a lost one does.
  EXPECT_EQ(flagged, expected);
}

TEST(CreateObject, ByProgramIdentifierInAnyCase) {
  for (std::string_view id :
       {"Pictora.Resize", "pictora.resize", "PICTORA.CJPEG", "Pictora.cImage"}) {
    ObjectPtr object = CreateObject(id);
    // Stops before the next line dereferences a null object.
    ASSERT_NE(object, nullptr) << id;
    EXPECT_TRUE(EqualsIgnoringAsciiCase(object->Interface().prog_id, id));
  }
  EXPECT_EQ(FailureNumberOf([] { CreateObject("Pictora.Nothing"); }), 429);
  EXPECT_EQ(FailureNumberOf([] { CreateObject(""); }), 429);
}

TEST(LoadPicture, MissingFileIs53) {
  EXPECT_EQ(FailureNumberOf([] { LoadPicture("/nonexistent/x.bmp"); }), 53);
  EXPECT_EQ(FailureNumberOf([] { LoadPicture(""); }), 52);
}

}  // namespace
}  // namespace pictora::component
