/*
 * Checks the lobby rules function by function, mostly as tables of literal expectations whose
 * streamed label names the failing row. The rules are called directly, with no scene or server in
 * between. Only the registration test stands on the client fixture, because it first sets the
 * keyword list that decides which nicknames are forbidden.
 */
#include "client/lobby/LobbyRules.h"

#include <gtest/gtest.h>

#include "client/foundation/WordParser.h"
#include "tests/client/ClientTestSupport.h"

namespace {

using namespace PalaceClient::LobbyRules;
using PalaceClientTests::ClientFixture;

TEST(LobbyRulesPrefValues, EachSignInKindStoresItsRow) {
    struct Row {
        int mKind;
        const char* mQuick;
        const char* mVerified;
        int mLast;
    };
    // Kinds 2 and 3 store the same two strings and can be told apart only by the last-login
    // number, so that column has to be compared too.
    const Row rows[] = {{0, "NO", "NOT", 0}, {1, "YES", "NOT", 1}, {2, "NO", "YES", 2}, {3, "NO", "YES", 3}};
    for (const Row& row : rows) {
        const auto values = PrefValuesFor(row.mKind);
        // An assertion, since the lines below dereference the result.
        ASSERT_TRUE(values) << row.mKind;
        EXPECT_STREQ(values->mQuickLogin, row.mQuick) << row.mKind;
        EXPECT_STREQ(values->mVerified, row.mVerified) << row.mKind;
        EXPECT_EQ(values->mLastLogin, row.mLast);
    }
    // Kinds outside 0 to 3 give an empty result, not a default row.
    for (int kind : {4, 5, -1, 9})
        EXPECT_FALSE(PrefValuesFor(kind)) << kind;
}

TEST(LobbyRulesHotPatch, ThresholdAndSizeText) {
    // 0.297 MB per file: 7, 168 and 169 files.
    struct Row {
        int mFiles;
        const char* mKey;
        const char* mSize;
    };
    // The limit lies between the last two rows: 168 * 0.297 = 49.896 is printed as 49.9 and keeps
    // the ordinary question, 169 * 0.297 = 50.193 is printed as 50.2 and gets the long-wait one.
    const Row rows[] = {{7, "TXT_HOTPATCH_CONFIRMATION", "2.1"},
                        {168, "TXT_HOTPATCH_CONFIRMATION", "49.9"},
                        {169, "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION", "50.2"}};
    for (const Row& row : rows) {
        const float megabytes = static_cast<float>(row.mFiles) * 0.297f;
        EXPECT_STREQ(HotPatchQuestionKey(megabytes), row.mKey) << row.mFiles;
        EXPECT_EQ(HotPatchSizeText(megabytes), row.mSize) << row.mFiles;
    }
    // The bound is inclusive: exactly 50 already counts as a long wait.
    EXPECT_STREQ(HotPatchQuestionKey(50.0f), "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION");
}

class LobbyRulesRegistration : public ClientFixture {};

TEST_F(LobbyRulesRegistration, ChecksRunInOrderAndTheFirstFailureIsShown) {
    // The keywords are set on the class, not on an object, and must be in place before the row
    // with the forbidden nickname is judged.
    PalaceClient::WordParser::IllegalWordsDetector::SetKeywords({"forbidden"});
    const std::string cjk6 =
        "\xe6\x9d\x8e\xe7\x99\xbd\xe6\x9d\x9c\xe7\x94\xab\xe7\x8e\x8b\xe7\xbb\xb4"; // 6 letters
    // One more three-byte letter makes 21 bytes but a width of 14, which is over the nickname
    // limit of 12.
    const std::string cjk7 = cjk6 + "\xe5\xad\x94";
    struct Row {
        const char* mWhat;
        std::string mEmail, mNickname, mPassword, mConfirmation;
        std::optional<std::string> mError;
    };
    // Nicknames are measured by width, a CJK letter counting 2 and a Latin one 1, so six CJK or
    // twelve Latin letters just fit. Passwords are measured in characters: eight CJK letters pass
    // although they take 24 bytes.
    const Row rows[] = {
        {"all fine", "ann@court.test", "Ann", "12345678", "12345678", std::nullopt},
        {"mismatch beats bad nickname", "ann@court.test", "bad<name>", "12345678", "12345670",
         "ERROR_NOT_SAME_PASS"},
        {"six CJK letters count 12", "ann@court.test", cjk6, "12345678", "12345678", std::nullopt},
        {"seven CJK letters fail", "ann@court.test", cjk7, "12345678", "12345678", "USERNAME_INVALID"},
        {"twelve Latin letters", "ann@court.test", "abcdefghijkl", "12345678", "12345678", std::nullopt},
        {"thirteen Latin letters", "ann@court.test", "abcdefghijklm", "12345678", "12345678",
         "USERNAME_INVALID"},
        {"a forbidden word", "ann@court.test", "forbidden", "12345678", "12345678", "USERNAME_INVALID"},
        {"at-sign after the first character", "a@b", "Ann", "12345678", "12345678", std::nullopt},
        {"only at-sign first", "@court.test", "Ann", "12345678", "12345678", "EMAIL_INVALID"},
        {"empty password", "ann@court.test", "Ann", "", "", "NO_INPUT_PASSWORD"},
        {"seven characters", "ann@court.test", "Ann", "1234567", "1234567", "ERROR_NOT_ENOUGH_PASS_LENGTH"},
        {"eight CJK characters are eight", "ann@court.test", "Ann", cjk7 + "\xe5\xad\x94",
         cjk7 + "\xe5\xad\x94", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RegistrationError(row.mEmail, row.mNickname, row.mPassword, row.mConfirmation), row.mError)
            << row.mWhat;
}

TEST(LobbyRulesTimestamp, ParsesTheServiceAnswerToUtcSecondsWithHalvesToEven) {
    struct Row {
        const char* mBody;
        std::optional<std::int64_t> mSeconds;
    };
    // Absent seconds count as zero, which gives a result 32 lower than the first row. An offset is
    // taken off, so 12:36:32+08:00 equals 04:36:32Z. Unusable input of every kind listed gives an
    // empty result.
    const Row rows[] = {
        {R"({"currentDateTime":"2026-12-28T04:36:32Z"})", 1798432592},
        {R"({"currentDateTime":"2026-12-28T04:36Z"})", 1798432560},
        {R"({"currentDateTime":"2026-12-28T12:36:32+08:00"})", 1798432592},
        {R"({"currentDateTime":"2026-12-28T04:36:32.5Z"})", 1798432592}, // .5 to even
        {R"({"currentDateTime":"2026-12-28T04:36:33.5Z"})", 1798432594}, // .5 to even
        {R"({"currentDateTime":"2026-12-28T04:36:32.6Z"})", 1798432593},
        {R"({"currentDateTime":"1970-01-01T00:00:00Z"})", 0},
        {R"({"currentDateTime":"not a time"})", std::nullopt},
        {R"({"other":"2026-12-28T04:36:32Z"})", std::nullopt},
        {"<html>", std::nullopt},
        {R"({"currentDateTime":"2026-13-28T04:36:32Z"})", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseTimestampFromExternalSource(row.mBody), row.mSeconds) << row.mBody;
}

TEST(LobbyRulesFeedback, CouponPatternAndCooldownMinutes) {
    // The pattern is anchored at the start and case-sensitive: CP, two digits, a dash, then
    // anything or nothing.
    for (const char* coupon : {"CP12-", "CP00-ABCD", "CP99-1"})
        EXPECT_TRUE(IsCouponCode(coupon)) << coupon;
    for (const char* feedback : {"CP1-", "CP12", "CPAB-1234", "cp12-abc", "XCP12-", "CP123", ""})
        EXPECT_FALSE(IsCouponCode(feedback)) << feedback;
    // Whole minutes plus one: 90 / 60 + 1 = 2, and an exact 120 gives 3, not 2.
    EXPECT_EQ(CooldownMinutes(90), 2);
    EXPECT_EQ(CooldownMinutes(59), 1);
    EXPECT_EQ(CooldownMinutes(120), 3);
}

TEST(LobbyRulesTasks, IdListsAndRewardTotals) {
    EXPECT_EQ(SingleTaskIdList(3), "[3]");
    // The list form puts a comma after each id, the last included, while the single-id form has
    // none.
    EXPECT_EQ(TaskIdList({3, 5}), "[3,5,]");
    EXPECT_EQ(TaskIdList({}), "[]");
    // Equal names are added up and keep the order of their first appearance: point 10 + 5, then
    // gold 2 + 3.
    const auto totals = SumRewards({{"point", 10.0}, {"gold", 2.0}, {"point", 5.0}, {"gold", 3.0}});
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], (std::pair<std::string, std::int64_t>{"point", 15}));
    EXPECT_EQ(totals[1], (std::pair<std::string, std::int64_t>{"gold", 5}));
    EXPECT_EQ(WholeNumber(5.0), "5");
}

} // namespace
