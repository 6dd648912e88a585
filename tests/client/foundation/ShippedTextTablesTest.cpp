#include <gtest/gtest.h>

#include "client/foundation/WordParser.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::WordParser;

// The shipped text tables: both load stages succeed in every supported language, and every key the
// client's code names has a text of its own in each of them.
class ShippedTextTablesTest : public ClientFixture {};

const char* const kNamedKeys[] = {
    "CARD_GROUP",
    "GENERIC_ONE",
    "GENERIC_TWO",
    "GENERIC_THREE",
    "GENERIC_FOUR",
    "GENERIC_FIVE",
    "GENERIC_SIX",
    "GENERIC_SEVEN",
    "GENERIC_EIGHT",
    "GENERIC_NINE",
    "GENERIC_TEN",
    "LOGIN_HOT_PATCH_WARNING",
    "LOGIN_HOT_PATCH_WARNING_LONG_WAIT",
    "TXT_HOTPATCH_CONFIRMATION",
    "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION",
    "ERROR_REST_LOSS_CONN",
    "ERROR_REST_FAIL_CONN",
    "ERROR_REST_TIMEOUT",
    "ERROR_SYSTEM_EXCEPT",
    "ERROR_SERVER_IN_MAINTENANCE",
    "ERROR_NOT_ENOUGH_POINT",
    "ERROR_NOT_ENOUGH_ITEM",
    "UNKNOWN_ERROR",
    "OKAY_I_KNOW",
    "INVESTIGATE",
    "GO_TO_SHOP",
    "NOT_AVAILABLE",
    "TIP_INFO_0",
    "TXT_REWARD_TITLE",
    "TXT_ABORT",
    "INVALID_CLIENT_VERSION",
    "STORY_MODE_CHP1",
    "STORY_MODE_CHP9",
    "TXT_LB_USER_TYPE_NORMAL",
    "TXT_LB_USER_TYPE_GUEST",
};

// What the login scene shows before the full table load: the hot-patch question with its two buttons,
// and the REST errors of the version check.
const char* const kStartUpKeys[] = {
    "LOGIN_HOT_PATCH_WARNING",
    "TXT_HOTPATCH_CONFIRMATION",
    "TXT_HOTPATCH_LONG_WAIT_CONFIRMATION",
    "COMMON_WORD_YES",
    "COMMON_WORD_NO",
    "ERROR_REST_FAIL_CONN",
    "INVALID_CLIENT_VERSION",
};

// The hot-patch question and its buttons are read in the player's own language before the full load.
const char* const kStartUpQuestionKeys[] = {"TXT_HOTPATCH_CONFIRMATION", "COMMON_WORD_YES", "COMMON_WORD_NO"};

TEST_F(ShippedTextTablesTest, EveryNamedKeyHasATextInEveryLanguage) {
    std::map<std::string, std::string> groupNames;
    std::map<std::string, std::map<std::string, std::string>> questionTexts;
    for (const char* language : {"Chinese", "English", "Traditional-Chinese"}) {
        WordParser::ResetInstance();
        mStored->SetString("QVLanguage", language);
        WordParser& words = WordParser::Instance();
        ASSERT_NO_THROW(words.loadInitString()) << language;
        EXPECT_FALSE(words.VersionString().empty());
        // The start-up texts are there before the full load.
        for (const char* key : kStartUpKeys)
            EXPECT_NE(words.getMessage(key), key) << language << " " << key;
        for (const char* key : kStartUpQuestionKeys)
            questionTexts[key][language] = words.getMessage(key);
        ASSERT_NO_THROW(words.loadString()) << language;
        EXPECT_EQ(words.GetCurrentLanguage(), language);
        for (const char* key : kNamedKeys)
            EXPECT_NE(words.getMessage(key), key) << language << " " << key;
        groupNames[language] = words.getMessage("CARD_GROUP");
        EXPECT_FALSE(words.GetUISpritePath("LOGO").empty());
        EXPECT_EQ(words.UserIcons().size(), 15u);
        EXPECT_FALSE(words.LastNames().empty());
        EXPECT_FALSE(words.FirstNames().empty());
        EXPECT_FALSE(words.UserLevels().empty());
        EXPECT_TRUE(WordParser::IllegalWordsDetector::ContainsAny("xxadminxx"));
    }
    // Each language has its own texts.
    for (const char* key : kStartUpQuestionKeys)
        EXPECT_NE(questionTexts[key]["English"], questionTexts[key]["Chinese"]) << key;
    EXPECT_NE(groupNames["Chinese"], groupNames["English"]);
    EXPECT_NE(groupNames["Chinese"], groupNames["Traditional-Chinese"]);
}

TEST_F(ShippedTextTablesTest, EveryRequestTheClientBuildsHasAPath) {
    WordParser& words = WordParser::Instance();
    words.loadInitString();
    for (const char* request :
         {"getcardinfo", "getcardgroups", "activatecardgroup", "setUserProgress", "login", "updatecardgroup",
          "acknowledgeRewards", "marketplaceGetItemList", "getinfo"}) {
        EXPECT_EQ(words.RequestUrls().count(request), 1u) << request;
    }
    EXPECT_FALSE(words.getServerList().empty());
}

} // namespace
} // namespace PalaceClientTests
