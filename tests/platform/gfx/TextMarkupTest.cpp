/*
 * Checks the bracket markup for colour and bold, and the UTF-8 conversion. ParseMarkup turns a
 * text into characters that each carry their own colour and bold flag, and StripMarkup gives the
 * text without its tags. Nothing is rejected: brackets that form no known tag stay as text, and
 * broken bytes turn into replacement characters.
 */
#include "platform/gfx/TextMarkup.h"

#include <ostream>

#include <gtest/gtest.h>

using namespace Platform::Gfx;

struct MarkupCase {
    const char* mText;
    const char* mPlain;
};

// Test listings name the case, not its bytes.
void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << '"' << c.mText << '"';
}

class TextMarkupCases : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(TextMarkupCases, TagsAreReadAndOtherBracketsKept) {
    EXPECT_EQ(StripMarkup(GetParam().mText), GetParam().mPlain);
}

// A colour tag has 6 or 8 hex digits, so "[zz0000]" stays as text. A "[-]" with no colour left to
// close disappears without effect, and a colour that is never closed is no error.
INSTANTIATE_TEST_SUITE_P(Texts, TextMarkupCases,
                         ::testing::Values(MarkupCase{"[ff0000]red[-] plain", "red plain"},
                                           MarkupCase{"[b]bold[/b]", "bold"},
                                           MarkupCase{"[ff000080]half[-]", "half"},
                                           MarkupCase{"[zz0000]no colour", "[zz0000]no colour"},
                                           MarkupCase{"[-][-]extra pops", "extra pops"},
                                           MarkupCase{"[unclosed", "[unclosed"},
                                           MarkupCase{"a[ff0000]b", "ab"}, MarkupCase{"[宫廷]", "[宫廷]"},
                                           MarkupCase{"[ffffff]never closed", "never closed"}));

TEST(TextMarkup, ColoursNestAndBoldCounts) {
    // Green is laid over red: the first "[-]" goes back to red and the second to the default
    // white. Six characters remain once the tags are gone: r, g, r, w, B and n.
    const auto chars = ParseMarkup("[ff0000]r[00ff00]g[-]r[-]w[b]B[/b]n");
    ASSERT_EQ(chars.size(), 6u);
    EXPECT_EQ(chars[0].mColor, Color::Bytes(255, 0, 0));
    EXPECT_EQ(chars[1].mColor, Color::Bytes(0, 255, 0));
    EXPECT_EQ(chars[2].mColor, Color::Bytes(255, 0, 0));
    EXPECT_EQ(chars[3].mColor, Color::White());
    EXPECT_TRUE(chars[4].mBold);
    EXPECT_FALSE(chars[5].mBold);
    // With false as the second argument tags are not read, so "[b]x" stays four characters.
    EXPECT_EQ(ParseMarkup("[b]x", false).size(), 4u);
}

TEST(TextMarkup, Utf8RoundTripsAndBrokenBytesBecomeReplacements) {
    const std::string mixed = "Palace 宫廷 😀";
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(mixed)), mixed);
    // Counts code points, not bytes: 6 letters, 2 spaces, 2 Chinese characters and 1 emoji make
    // 11, out of 18 bytes.
    EXPECT_EQ(DecodeUtf8(mixed).size(), 11u);
    // The first two bytes of a three-byte character are cut off by the "b", and together become
    // one replacement while the "b" survives. The literal is split because "b" would otherwise be
    // read as part of the hex escape.
    const auto broken = DecodeUtf8(std::string("a\xE5\xAE") + "b\xFF");
    ASSERT_EQ(broken.size(), 4u);
    EXPECT_EQ(broken[0], U'a');
    EXPECT_EQ(broken[1], U'\xFFFD');
    EXPECT_EQ(broken[2], U'b');
    EXPECT_EQ(broken[3], U'\xFFFD');
    EXPECT_EQ(DecodeUtf8("\xC0\xAF")[0], U'\xFFFD'); // an over-long '/'
    EXPECT_TRUE(IsWideScript(U'宫'));
    EXPECT_FALSE(IsWideScript(U'a'));
}
