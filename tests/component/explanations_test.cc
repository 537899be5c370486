// The member descriptions and the English explanations of the component's messages: every
// member and parameter described, every message and number explained, and the figures an
// explanation quotes agreeing with what the code does.
#include "component/explanations.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "base/failure.h"
#include "component/type_library.h"
#include "support/failure_number.h"
#include "watermark/text_mark.h"

namespace pictora::component {
namespace {

TEST(MemberDescriptions, EveryMemberAndEveryParameterIsDescribed) {
  std::vector<const InterfaceInfo*> interfaces;
  for (const InterfaceInfo& i : PictoraTypeLibrary().interfaces) interfaces.push_back(&i);
  interfaces.push_back(&PictureInterface());
  for (const InterfaceInfo* i : interfaces) {
    for (const MemberInfo& m : i->members) {
      SCOPED_TRACE(std::string(i->name) + "." + std::string(m.name));
      const std::optional<MemberDescription> d = DescribeMember(i->name, m.name);
      ASSERT_TRUE(d.has_value());
      EXPECT_FALSE(d->summary.empty());
      EXPECT_FALSE(d->on_failure.empty());
      if (m.kind != MemberKind::kMethod) {
        EXPECT_TRUE(d->params.empty());  // a property's value is told in its summary
        continue;
      }
      ASSERT_EQ(d->params.size(), m.params.size());
      for (size_t k = 0; k < m.params.size(); ++k) {
        EXPECT_EQ(d->params[k].name, m.params[k].name);
        EXPECT_FALSE(d->params[k].meaning.empty());
      }
    }
  }
  EXPECT_FALSE(DescribeMember("_Resize", "NoSuchMember").has_value());
  EXPECT_FALSE(DescribeMember("_cJpeg", "OutputSpic").has_value());
}

TEST(Explanations, EveryNumberAndDescriptionOfTheComponentIsExplained) {
  for (int32_t number :
       {1, 5, 6, 7, 9, 11, 13, 52, 53, 57, 58, 61, 67, 70, 75, 76, 91, 429, 438, 448, 450, 481}) {
    SCOPED_TRACE(number);
    const Failure failure(number, DescriptionOf(static_cast<FailureCode>(number)));
    const std::string english = Explain(number);
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(Explain(failure.ErrorText()), english);
    EXPECT_EQ(Explain(std::to_string(number)), english);
    if (!failure.description().empty()) {
      EXPECT_EQ(Explain(failure.description()), english);
      EXPECT_EQ(Explain(std::to_string(number) + " - " + failure.description()), english);
    }
  }
  // Every entry of the table is reached by its own words.
  for (const Explanation& e : Explanations()) {
    SCOPED_TRACE(std::string(e.message) + " " + std::string(e.member));
    const std::string text = e.number == 0
                                 ? std::string(e.message)
                                 : std::to_string(e.number) + ":" + std::string(e.message);
    EXPECT_EQ(Explain(text, e.member), e.english);
  }
}

TEST(Explanations, MessagesInTheFormsTheComponentGivesThem) {
  const std::string no_source = Explain("装载文件失败,请检查原文件的合法性!");
  const std::string appended = Explain("装载文件失败,请检查原文件的合法性---!");
  struct Case {
    std::string text, member;
    std::string expected;
  };
  const Case cases[] = {
      {"  6:溢出\n", "", Explain(6)},
      {"6:溢出", "AddTxtMark", Explain(6, "AddTxtMark")},
      {"6:溢出", "CropImage", Explain(6)},  // no cause of its own: the general one
      {"76:路径未找到", "AddTxtMark", Explain(76)},
      {"1:Invalid Sampling Value", "",
       "cJpeg.SetSamplingFrequencies was given a factor outside 1 to 4."},
      {"1:Some other words", "", Explain(1)},
      {"52:文件名或文件号错误" + std::string("装载文件失败,请检查原文件的合法性---!") +
           "装载文件失败,请检查原文件的合法性---!",
       "OutputSpic", appended},
      {"not a message of ours", "", ""},
      {"", "", ""},
      {"12345", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Explain(c.text, c.member), c.expected) << c.text;
  EXPECT_NE(no_source, appended);
  EXPECT_NE(Explain(6, "AddTxtMark"), Explain(6));
  EXPECT_EQ(Explain(0), "");
}

// The highest nShadeOpacity the AddTxtMark explanation gives for each number of passes is
// the highest ShadowPasses takes.
TEST(Explanations, TheShadowTableIsWhatTheShadowPassesTake) {
  const std::string english = Explain(6, "AddTxtMark");
  // The pairs "N: highest" of the list, which follows "by number of passes N: ".
  const std::string lead = "by number of passes N: ";
  size_t at = english.find(lead);
  ASSERT_NE(at, std::string::npos);
  at += lead.size();
  int32_t passes = 0;
  while (at < english.size() && std::isdigit(static_cast<unsigned char>(english[at]))) {
    size_t used = 0;
    const int32_t n = std::stoi(english.substr(at), &used);
    ASSERT_EQ(english.compare(at + used, 2, ": "), 0);
    at += used + 2;
    const int32_t highest = std::stoi(english.substr(at), &used);
    at += used + 2;  // past ", " or ". "
    EXPECT_EQ(n, ++passes);
    SCOPED_TRACE(n);
    const watermark::ShadowGeometry g = watermark::ShadowGeometryOf(45, 0, n - 1);
    EXPECT_NO_THROW(watermark::ShadowPasses(g, highest));
    EXPECT_EQ(pictora::testing::FailureNumberOf([&] { watermark::ShadowPasses(g, highest + 1); }),
              6);
  }
  EXPECT_EQ(passes, 19);
}

}  // namespace
}  // namespace pictora::component
