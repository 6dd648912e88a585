/*
 * Checks how WordParser turns data tables into texts, addresses, levels, icons and asset paths,
 * and how it validates names, e-mails and versions. The first fixture writes a small table set
 * before each test; a test then picks a language, loads with loadInitString for the start-up texts
 * or loadString for the full set, and queries the result. Rules that need no table are called as
 * static functions. WordParser and DataCtr are shared instances, so some tests reset or set them
 * on purpose. The second fixture drives the choice of scripted matches from the card group in
 * DataCtr and the win counts in stored preferences.
 */
#include "client/foundation/WordParser.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/LoadCtr.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::DataCtr;
using PalaceClient::WordParser;

// A small table set in a temporary data folder: Chinese with no prefix, English under "en/".
class WordParserTest : public ClientFixture {
protected:
    // The switch to an own data folder comes before the writes, so that the tables land there. The
    // language is stored at the end to give tests a known start that does not depend on the
    // device.
    void SetUp() override {
        ClientFixture::SetUp();
        UseOwnDataFolder();
        // Traditional Chinese has a prefix but no tables under "tw/"; the tests check just its
        // code, display name and prefix.
        WriteData(
            "csv/UIi18nSupportedLanguages.txt",
            "Code,Name,Prefix\nChinese,简体中文,\nEnglish,English,en/\nTraditional-Chinese,繁體中文,tw/\n");
        // HELLO and GENERIC_THREE stand in both language tables with different text and font, so a
        // lookup reveals which table was read.
        WriteData("csv/UILabelStrings.txt",
                  "Key,Text,Font\nHELLO,你好,syht\nGENERIC_THREE,三,syht\nCARD_GROUP,卡组,kai\n");
        WriteData("en/csv/UILabelStrings.txt",
                  "Key,Text,Font\nHELLO,Hello,serif\nGENERIC_THREE,Three,serif\n");
        // The start-up table has no header row, unlike StringRes.txt below: its first line is
        // already an entry.
        WriteData("csv/StringInitRes.txt", "BOOT_TEXT,启动中\n");
        WriteData("csv/StringRes.txt", "Key,Text\nONLY_IN_MESSAGES,消息表\n");
        WriteData(
            "csv/requestUrl.csv",
            "RequestName,Path\nlogin,/client/account/login/\nquickmatch,/client/matchmaking/quickmatch/\n");
        WriteData("csv/ServerList.txt",
                  "Name,Address\nLocal,https://127.0.0.1:1/tambrisk\nPlain,http://127.0.0.1:2\n");
        // The blank first line and the carriage return are deliberate; the version must still read
        // as "1.2.3".
        WriteData("csv/version.txt", "\n1.2.3\r\n");
        WriteData("csv/mode.txt", "Dev");
        WriteData("csv/taskTextList.csv", "Key,Text\nTASK_A,赢一局\nTASK_EMPTY,\n");
        // Level 2 starts at 100 and level 3 at 300. The level test depends on these bounds, so
        // changing one means changing its expected strings and ratios too.
        WriteData("csv/userLevelInfo.csv",
                  "Level,Threshold,Male,Female\n1,0,布衣,民女\n2,100,秀才,才人\n3,300,举人,贵人\n");
        // Rows 0 to 14 cover the whole range of the name hash, so every key it can give has a
        // file. RANDOM_KEY is an ordinary named row, not the "RANDOM" request.
        WriteData("Texture/UserIcon/usericon_index.csv",
                  "0,icon_a\n1,icon_b\n2,icon_c\n3,icon_d\n4,icon_e\n5,icon_f\n"
                  "6,icon_g\n7,icon_h\n8,icon_i\n9,icon_j\n10,icon_k\n11,icon_l\n"
                  "12,icon_m\n13,icon_n\n14,icon_o\nRANDOM_KEY,icon_random\n");
        // Chapter 2 is left out on purpose, to exercise the default for a chapter without a row.
        WriteData("csv/StoryChapterRequirement.txt", "Level,Type\n1,SMALL\n3,STANDARD\n");
        // The second column is a text key, not the text: preset 100 leads to HELLO, which is then
        // looked up in the UI table.
        WriteData("csv/texting.txt", "100,HELLO\n7,MISSING_KEY\n");
        // The middle line holds just a carriage return and must not turn into an empty surname.
        WriteData("csv/player_last_names.txt", "赵\r\n\r\n钱\n");
        WriteData("csv/player_wuxia_first_names.txt", "无忌\n");
        WriteData("csv/StoryModeName.txt", "Id,Name\n101,皇后\n");
        WriteData("csv/RoomMetadataDefault.txt", R"({"roomName":"Palace","maxPlayers":4})");
        CopyEngineTables();
        mStored->SetString("QVLanguage", "Chinese");
    }

    // The engine's game tables, copied from the shipped data, for the last step of the full load.
    void CopyEngineTables() {
        for (const char* table : {"csv/InGameStringResources.csv", "csv/ClassicCardInfo.csv",
                                  "csv/ClassicSkillInfo.csv", "csv/SceneInfo.csv"}) {
            std::ifstream in(std::string(PALACE_DATA_DIR) + "/" + table);
            std::stringstream text;
            text << in.rdbuf();
            WriteData(table, text.str());
        }
    }
};

TEST_F(WordParserTest, LookupsFallBackFromTheLanguageToTheMessagesToTheKey) {
    // The language is stored before the load so that the English tables are the ones read.
    mStored->SetString("QVLanguage", "English");
    WordParser& words = WordParser::Instance();
    words.loadInitString();
    struct Case {
        const char* mKey;
        const char* mExpected;
    } cases[] = {
        {"HELLO", "Hello"},             // the English UI table, read under the English prefix
        {"BOOT_TEXT", "启动中"},        // not in the UI table: the start-up texts
        {"NO_SUCH_KEY", "NO_SUCH_KEY"}, // nowhere: the key itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(words.getMessage(c.mKey), c.mExpected) << c.mKey;
    EXPECT_EQ(words.GetCurrentLanguage(), "English");
    EXPECT_EQ(words.GetCurrentLocPrefix(), "en/");
    EXPECT_EQ(words.Geti18nFont("HELLO", "English"), "serif");
    // BOOT_TEXT has no row in the UI table and so no font of its own; the default font is
    // returned. An unknown language, by contrast, gives "UNDEFINED".
    EXPECT_EQ(words.Geti18nFont("BOOT_TEXT", "English"), "syht");
    EXPECT_EQ(words.Geti18nFont("HELLO", "Klingon"), "UNDEFINED");
    // The number 3 is found through the key GENERIC_THREE. A number without a word, such as 11,
    // comes back as digits.
    EXPECT_EQ(words.Geti18nNumber(3, "English"), "Three");
    EXPECT_EQ(words.Geti18nNumber(11, "English"), "11");
    EXPECT_EQ(words.Geti18nNumber(3, "Klingon"), "UNDEFINED");
    EXPECT_EQ(words.ConvertLanguageToDisplayName("English"), "English");
    EXPECT_EQ(words.ConvertLanguageToDisplayName("Klingon"), "UNDEFINED");
    // This goes the other way from the display name: from the name shown to the player back to the
    // code in the first column.
    EXPECT_EQ(words.Convertingi18nToEnglishCodeName("繁體中文"), "Traditional-Chinese");
}

TEST_F(WordParserTest, TheFullLoadReplacesTheStartUpTextsAndReadsEveryTable) {
    WordParser& words = WordParser::Instance();
    words.loadInitString();
    EXPECT_EQ(words.VersionString(), "1.2.3");
    EXPECT_FALSE(words.IsProductionBuild());
    EXPECT_EQ(words.getErrorMessage("BOOT_TEXT"), "启动中");
    words.loadString();
    EXPECT_TRUE(words.IsLoaded());
    // The full load puts StringRes.txt in place of the start-up texts instead of adding to them,
    // so BOOT_TEXT is no longer known and falls back to its key. A text needed after start-up
    // therefore has to be in the full table as well.
    EXPECT_EQ(words.getErrorMessage("BOOT_TEXT"), "BOOT_TEXT");
    EXPECT_EQ(words.getErrorMessage("ONLY_IN_MESSAGES"), "消息表");
    words.ResetStringLoadState();
    EXPECT_FALSE(words.IsLoaded());
}

TEST_F(WordParserTest, TheDeviceLanguageChoosesTheFirstLanguageAndTheChoiceIsStored) {
    struct Case {
        int mDevice;
        const char* mExpected;
    } cases[] = {{0, "English"}, {1, "Chinese"}, {2, "Traditional-Chinese"}, {3, "Chinese"}};
    // Each round drops the instance and the stored choice before changing the device value.
    // Otherwise the language stored by the round before would win over the device and hide the
    // mapping.
    for (const Case& c : cases) {
        WordParser::ResetInstance();
        mStored->DeleteKey("QVLanguage");
        mDeviceLanguage = c.mDevice;
        Reinstall();
        EXPECT_EQ(WordParser::Instance().GetCurrentLanguage(), c.mExpected) << c.mDevice;
        EXPECT_EQ(mStored->GetString("QVLanguage"), c.mExpected);
    }
    // A stored language wins over the device.
    WordParser::ResetInstance();
    mStored->SetString("QVLanguage", "Traditional-Chinese");
    mDeviceLanguage = 0;
    Reinstall();
    EXPECT_EQ(WordParser::Instance().GetCurrentLanguage(), "Traditional-Chinese");
    EXPECT_EQ(WordParser::Instance().GetCurrentLocPrefix(), "tw/");
}

TEST_F(WordParserTest, AnUnknownLanguageKeepsThePreviousPrefix) {
    WordParser& words = WordParser::Instance();
    words.SetCurrentLanguage("English");
    EXPECT_EQ(words.GetCurrentLocPrefix(), "en/");
    // A language missing from the supported list has no prefix to switch to, so "en/" stays in
    // force and table paths keep pointing at an existing set.
    words.SetCurrentLanguage("Klingon");
    EXPECT_EQ(words.GetCurrentLocPrefix(), "en/");
}

TEST_F(WordParserTest, ServerAddressAndRequestUrls) {
    WordParser& words = WordParser::Instance();
    words.loadInitString();
    struct Case {
        const char* mAddress;
        const char* mRequest;
        const char* mUrl;
        const char* mPrefix;
    } cases[] = {
        {"https://h:1/tambrisk", "login", "https://h:1/tambrisk/account/login/", "tambrisk"},
        {"https://h:1/tambrisk", "quickmatch", "https://h:1/tambrisk/matchmaking/quickmatch/", "tambrisk"},
        {"http://h:2", "login", "http://h:2/client/account/login/", "client"},
        {"http://h:2", "quickmatch", "http://h:2/client/quickmatch/", "client"},
    };
    for (const Case& c : cases) {
        words.SetServerAddressParams(c.mAddress);
        // SetServerAddressParams also writes the prefix into the shared DataCtr, so changing the
        // address affects more than this parser.
        EXPECT_EQ(DataCtr::Instance().APIPrefix, c.mPrefix) << c.mAddress;
        EXPECT_EQ(words.getUrl(c.mRequest), c.mUrl) << c.mAddress << " " << c.mRequest;
    }
    EXPECT_EQ(words.ServerAddress(), "http://h:2");
    // Unknown requests and servers throw, whereas unknown message keys come back as themselves: a
    // key shown as text is still readable, but a made-up address would be useless.
    EXPECT_THROW(words.getUrl("nosuchrequest"), PalaceClient::WordParserError);
    EXPECT_EQ(words.getServerURL("Plain"), "http://127.0.0.1:2");
    EXPECT_THROW(words.getServerURL("Nowhere"), PalaceClient::WordParserError);
    // The header row is not counted, and the servers keep the order of the file.
    ASSERT_EQ(words.getServerList().size(), 2u);
    EXPECT_EQ(words.getServerList()[0].first, "Local");
}

TEST_F(WordParserTest, ARepeatedKeyIsAnError) {
    // This replaces the table written by SetUp. The second A must stop the load instead of
    // silently overwriting the first value.
    WriteData("csv/StringInitRes.txt", "A,1\nA,2\n");
    EXPECT_THROW(WordParser::Instance().loadInitString(), PalaceClient::WordParserError);
}

// Lines are split at the newline alone, and a carriage return is dropped where it ends a line. In
// "x\ry\r\nz" the first one stays inside "x\ry" and the second goes.
TEST_F(WordParserTest, LineListsDropCarriageReturnsAndEmptyLines) {
    struct Case {
        const char* mText;
        std::vector<std::string> mLines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\n\nb", {"a", "b"}},
        {"\r\n\r\n", {}},
        {"x\ry\r\nz", {"x\ry", "z"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordParser::SplitLines(c.mText), c.mLines) << c.mText;
}

// The lookups differ in what they give on a miss, and callers depend on it: tasks and story lines
// return the key, metadata, music and sprite paths an empty string, and replay names no value at
// all.
TEST_F(WordParserTest, SmallTablesAndTheirFallbacks) {
    WordParser& words = WordParser::Instance();
    words.loadString();
    EXPECT_EQ(words.getTaskString("TASK_A"), "赢一局");
    // A row with an empty text counts as missing, so the key is shown instead of a blank.
    EXPECT_EQ(words.getTaskString("TASK_EMPTY"), "TASK_EMPTY");
    EXPECT_EQ(words.getTaskString("TASK_NONE"), "TASK_NONE");
    EXPECT_EQ(words.LastNames(), (std::vector<std::string>{"赵", "钱"}));
    EXPECT_EQ(words.GetStoryChapterRequirement(3), PalaceClient::CardSetType::STANDARD);
    EXPECT_EQ(words.GetStoryChapterRequirement(2), PalaceClient::CardSetType::SMALL);
    EXPECT_EQ(words.getTextingPreset("100"), "你好");
    // An id without a row gives the bare word "HELLO", not the translated text that preset 100
    // gives.
    EXPECT_EQ(words.getTextingPreset("55"), "HELLO");
    EXPECT_EQ(words.getMetadata("roomName"), "Palace");
    // The JSON holds maxPlayers as a number, yet it is handed out as text.
    EXPECT_EQ(words.getMetadata("maxPlayers"), "4");
    EXPECT_EQ(words.getMetadata("none"), "");
    EXPECT_EQ(words.GetPlayerNameInReplayMode("101").value_or("?"), "皇后");
    EXPECT_FALSE(words.GetPlayerNameInReplayMode("999").has_value());
    EXPECT_EQ(words.getStoryLine("L404"), "L404");
    EXPECT_EQ(words.getBGMName("nowhere"), "");
    EXPECT_EQ(words.GetUISpritePath("nothing"), "");
}

// The experience display divides the total score by the next level's threshold; it does not
// measure progress inside the level. A score of 100 has just reached level 2, and shows 100/300
// with a ratio of about 0.33, not 0/200. The cases stop at 299, below the last threshold, so there
// is always a next level to divide by.
TEST_F(WordParserTest, LevelsComeFromTheGreatestThresholdNotAboveTheScore) {
    WordParser& words = WordParser::Instance();
    words.loadString();
    struct Case {
        int64_t mScore;
        const char* mLevel;
        const char* mMale;
        const char* mExp;
        float mRatio;
    } cases[] = {
        {0, "1", "Lv 1: 布衣", "0/100", 0.0f},
        {99, "1", "Lv 1: 布衣", "99/100", 0.99f},
        {100, "2", "Lv 2: 秀才", "100/300", 100.0f / 300.0f},
        {299, "2", "Lv 2: 秀才", "299/300", 299.0f / 300.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(words.GetUserLevelNumberByScore(c.mScore), c.mLevel) << c.mScore;
        EXPECT_EQ(words.GetUserLevelDescriptionByScore(c.mScore, true), c.mMale) << c.mScore;
        EXPECT_EQ(words.GetUserExpDisplayString(c.mScore), c.mExp) << c.mScore;
        EXPECT_FLOAT_EQ(words.GetUserExpRatio(c.mScore), c.mRatio) << c.mScore;
    }
    // The flag chooses the title column: false takes the female title of the same level.
    EXPECT_EQ(words.GetUserLevelDescriptionByScore(150, false), "Lv 2: 才人");
}

TEST_F(WordParserTest, IconsByKeyOrByTheNamesHash) {
    WordParser& words = WordParser::Instance();
    words.loadString();
    EXPECT_EQ(words.getIconFileName("RANDOM_KEY", "x"), "icon_random.png");
    // A name always maps to the same one of 15 icons.
    const int key = WordParser::IconKeyOfName("Alice");
    EXPECT_GE(key, 0);
    EXPECT_LT(key, 15);
    const char* files[] = {"icon_a", "icon_b", "icon_c", "icon_d", "icon_e", "icon_f", "icon_g", "icon_h",
                           "icon_i", "icon_j", "icon_k", "icon_l", "icon_m", "icon_n", "icon_o"};
    // The hash key is used as the row key of the icon table, so key 0 gives icon_a and key 14
    // gives icon_o. The expected file is derived from the key because the hash value itself is not
    // fixed here.
    EXPECT_EQ(words.getIconFileName("RANDOM", "Alice"), std::string(files[key]) + ".png");
    // An empty icon key is treated like "RANDOM": both choose by the name.
    EXPECT_EQ(words.getIconFileName("RANDOM", "Alice"), words.getIconFileName("", "Alice"));
    // An empty name uses the signed-in user's.
    DataCtr::Instance().UserData.UserName = "Alice";
    EXPECT_EQ(words.getIconFileName("RANDOM", ""), std::string(files[key]) + ".png");
    // Every name gives a key in range, the most negative hash included (its magnitude needs 64 bits).
    for (const char* name : {"", "a", "Bob", "张三", "name with spaces", "0123456789"}) {
        const int k = WordParser::IconKeyOfName(name);
        EXPECT_GE(k, 0) << name;
        EXPECT_LT(k, 15) << name;
    }
}

// The limit of 12 is a display width, not a count of characters or bytes: a Latin letter or digit
// counts 1 and a Chinese character 2. Punctuation, spaces and tabs are refused, as is a keyword
// anywhere in the name. An empty name passes, so a caller that requires a name has to check for
// that itself.
TEST_F(WordParserTest, UserNameRules) {
    // The keywords are set on the class, so they must be in place before the first name is
    // validated.
    WordParser::IllegalWordsDetector::SetKeywords({"admin", "坏人"});
    struct Case {
        const char* mName;
        bool mAccepted;
    } cases[] = {
        {"Alice2024", true},       {"abcdefghijkl", true}, // 12 Latin letters
        {"abcdefghijklm", false},                          // 13
        {"王小明张三丰", true},                            // six Chinese characters count 12
        {"王小明张三丰李", false},                         // seven count 14
        {"王小明ab12", true},                              // 6 + 4 = 10
        {"under_score", false},    {"hy-phen", false},
        {"with space", false},     {"quote\"d", false},
        {"tab\there", false},      {"xxadminxx", false}, // a keyword in the middle
        {"好人坏人", false},       {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordParser::ValidateUserName(c.mName, 12), c.mAccepted) << c.mName;
}

// The e-mail rule asks for an "@" that is not the first character, and a second one does no harm.
// Versions are compared part by part as numbers, and the first difference decides: 1.10.0 is newer
// than 1.9.9 because 10 > 9, though as text "1.10.0" would sort first.
TEST_F(WordParserTest, EmailAndVersionRules) {
    EXPECT_FALSE(WordParser::ValidateEmail("@example.com"));
    EXPECT_TRUE(WordParser::ValidateEmail("a@example.com"));
    EXPECT_FALSE(WordParser::ValidateEmail("no-at-sign"));
    EXPECT_TRUE(WordParser::ValidateEmail("a@b@c"));
    struct Case {
        const char* mCurrent;
        const char* mLatest;
        bool mNeeds;
    } cases[] = {{"2.0.0", "1.5.0", false}, {"1.3.0", "1.2.5", false}, {"1.2.5", "1.3.0", true},
                 {"1.2.5", "1.2.6", true},  {"1.2.5", "1.2.5", false}, {"1.10.0", "1.9.9", false}};
    for (const Case& c : cases)
        EXPECT_EQ(WordParser::NeedsUpdate(c.mCurrent, c.mLatest), c.mNeeds) << c.mCurrent;
}

// The two arguments are the row and the cell in GB2312. Level-1 characters fill rows 16 to 55, and
// the last row ends at cell 89, so (55, 90) and (15, 1) lie just outside and give an empty string.
TEST_F(WordParserTest, RandomNamesUseTheListsOrALevelOneGB2312Character) {
    EXPECT_EQ(WordParser::DecodeGB2312Character(16, 1), "啊");  // the first level-1 character
    EXPECT_EQ(WordParser::DecodeGB2312Character(55, 89), "座"); // the last one
    EXPECT_EQ(WordParser::DecodeGB2312Character(55, 90), "");
    EXPECT_EQ(WordParser::DecodeGB2312Character(15, 1), "");
    WordParser& words = WordParser::Instance();
    words.loadString();
    // The names are random, so many are drawn to meet both surnames and both ways of building the
    // rest.
    for (int i = 0; i < 40; ++i) {
        const std::string name = words.GenerateChineseWord();
        ASSERT_TRUE(name.rfind("赵", 0) == 0 || name.rfind("钱", 0) == 0) << name;
        // A surname of one character plus a given name or one more character.
        EXPECT_TRUE(name.size() == 6 || name.size() == 9) << name;
    }
    const std::string random = WordParser::GetRandomeString(20);
    EXPECT_EQ(random.size(), 20u);
    EXPECT_EQ(random.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
}

// The paths are built from parts of the names: "Scene_Garden_1" gives its middle part "Garden",
// and "KingCard" loses its "Card" ending. Level 12 uses the picture of level 10.
TEST_F(WordParserTest, AssetPathsOfCardsAndLocations) {
    EXPECT_EQ(WordParser::GetLocationExternalNameImagePath("Scene_Garden_1"),
              "Texture/SceneCardDisplay/SceneNames/SceneName_Garden.png");
    EXPECT_EQ(WordParser::GetLocationExternalBackgroundImagePath("Scene_Garden_1"),
              "Texture/SceneCardDisplay/SceneImgs/SceneImg_Garden.png");
    EXPECT_EQ(WordParser::GetLocationExternalResourceFrameImagePath(true),
              "Texture/SceneCardDisplay/SceneFrames/SceneFrame_1_btn.png");
    EXPECT_EQ(WordParser::GetCardExternalResourceBaseImagePath("KingCard", "RoyalCat"),
              "Texture/CardDisplay/CardContents/card-content-RoyalCat-King.png");
    EXPECT_EQ(WordParser::GetCardExternalResourceLevelImagePath(12),
              "Texture/CardDisplay/CardAttributes/card_level_10.png");
    EXPECT_EQ(WordParser::GetCardExternalResourceFrameImagePath("RoyalCat"),
              "Texture/CardDisplay/CardFrames/frame_royal_gold.png");
    EXPECT_EQ(WordParser::GetCardExternalResourceFrameImagePath("MaidCat"),
              "Texture/CardDisplay/CardFrames/frame_normal_silver.png");
}

} // namespace
} // namespace PalaceClientTests

namespace PalaceClientTests {
namespace {

class VSAIMatchTest : public ClientFixture {
protected:
    // Installs one default group of the given type and a user id. The type chooses between the
    // small (0) and standard (1) matches, and the id starts the stored key, as in
    // "77AIRecord_SMALL", so counts are kept per user.
    void DefaultGroup(int type) {
        PalaceClient::StandardCardGroup group;
        group.Cards.isDefaultSet = true;
        group.Cards.cardSetType = type;
        DataCtr::Instance().CurrentStandardGroupList = std::vector<PalaceClient::StandardCardGroup>{group};
        DataCtr::Instance().UserData.SetUID("77");
    }
};

TEST_F(VSAIMatchTest, TheNextScriptedMatchFollowsTheStoredWins) {
    WordParser& words = WordParser::Instance();
    // Without a default group there is no match to offer, and the result is empty.
    EXPECT_FALSE(words.getVSAIMatchPath().has_value());
    DefaultGroup(0);
    mSettings["VS_AI_SMALL_CARD_SET_COUNT"] = "3";
    // The changed setting is put into effect here, before the path is asked for.
    Reinstall();
    EXPECT_EQ(words.getVSAIMatchPath().value_or(""), "story/vs_ai_fight/small/0");
    words.updateVSAIMatchRecord(true);
    // A loss leaves the count alone, so after one win and one loss it is 1 and the same number is
    // the index of the next match.
    words.updateVSAIMatchRecord(false);
    EXPECT_EQ(mStored->GetInt("77AIRecord_SMALL"), 1);
    EXPECT_EQ(words.getVSAIMatchPath().value_or(""), "story/vs_ai_fight/small/1");
    words.updateVSAIMatchRecord(true);
    words.updateVSAIMatchRecord(true);
    words.updateVSAIMatchRecord(true);
    EXPECT_EQ(mStored->GetInt("77AIRecord_SMALL"), 3); // capped at the count
    // With 3 wins the count has passed the last index, 2, so a match is picked at random. That is
    // why the folder is checked and not the number.
    const std::string random = words.getVSAIMatchPath().value_or("");
    EXPECT_EQ(random.rfind("story/vs_ai_fight/small/", 0), 0u);
    // A developer override wins and stops the record.
    mSettings["VS_AI_MATCH_INDEX"] = "2";
    Reinstall();
    // Type 1 has its own folder and counter, so the wins stored for the small set do not carry
    // over.
    DefaultGroup(1);
    EXPECT_EQ(words.getVSAIMatchPath().value_or(""), "story/vs_ai_fight/standard/0");
    words.updateVSAIMatchRecord(true);
    EXPECT_EQ(mStored->GetInt("77AIRecord_STANDARD"), 0);
}

} // namespace
} // namespace PalaceClientTests
