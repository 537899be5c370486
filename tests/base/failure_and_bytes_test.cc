/*
 * Pins the text form of failures, the bounds of byte arrays and the conversions between UTF-8,
 * UTF-16, code points and Latin-1.
 */
#include <gtest/gtest.h>

#include "base/byte_array.h"
#include "base/failure.h"
#include "base/text.h"

namespace pictora {
namespace {

TEST(Failure, ErrorTextIsNumberColonDescription) {
  EXPECT_EQ(Failure(FailureCode::kOverflow).ErrorText(), "6:溢出");
  EXPECT_EQ(Failure(1, "Invalid Sampling Value").ErrorText(), "1:Invalid Sampling Value");
  EXPECT_EQ(Failure(-5, "x").ErrorText(), "-5:x");
}

TEST(ByteArray, UnallocatedHasNoBounds) {
  ByteArray none;
  EXPECT_FALSE(none.allocated());
  EXPECT_THROW(none.UpperBound(), Failure);
  // Allocated but empty differs from unallocated: the upper bound is the length minus 1, here -1,
  // and asking for it does not throw.
  ByteArray empty{std::vector<uint8_t>{}};
  EXPECT_EQ(empty.UpperBound(), -1);
  ByteArray one{std::vector<uint8_t>{7}};
  EXPECT_EQ(one.LowerBound(), 0);
  EXPECT_EQ(one.UpperBound(), 0);
}

TEST(Text, Utf8RoundTripsAndRejectsMalformed) {
  const std::string s = "宋体 a\xF0\x9F\x98\x80";
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(s)), s);
  // Code points are counted, not bytes: two ideographs, a space, a letter and an emoji make 5 from
  // 12 bytes.
  EXPECT_EQ(CharacterCount(s), 5u);
  EXPECT_EQ(FromUtf16(u"宋体 a\U0001F600"), s);
  EXPECT_EQ(FromUtf16(std::u16string{0xD800, u'a'}), "\uFFFDa");  // an unpaired surrogate
  // Overlong, truncated, surrogate: each bad byte becomes one U+FFFD.
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));
  // E4 announces three bytes but only B8 follows, so both are replaced separately.
  EXPECT_EQ(DecodeUtf8("a\xE4\xB8"), std::u32string(U"a\uFFFD\uFFFD"));
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80").size(), 3u);
  EXPECT_FALSE(IsValidUtf8("\xFF"));
}

TEST(Text, Latin1TakesCodePointsUpTo255) {
  EXPECT_EQ(ToLatin1("A\xC3\xBF"), (std::vector<uint8_t>{'A', 0xFF}));
  try {
    ToLatin1("宋");
    // FAIL returns from the test, so a call that does not throw cannot pass unnoticed.
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 6);
  }
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Pictora.RESIZE", "pictora.resize"));
}

}  // namespace
}  // namespace pictora
