/*
 * Checks the static card table that is built from CSV text: a row spreads into one record per
 * level, and lookups by type ID, by class and level or from JSON return pointers to those records.
 * The table is shared, so tests that read it load it first and forget it at the end. A load either
 * replaces the table whole or fails and leaves the previous one in place. A lookup that finds
 * nothing gives DEFAULT_CARD rather than null, and records already handed out stay readable after
 * a reload, even with other threads looking cards up.
 */
#include "engine/foundation/ClassicCardInfoReader.h"

#include <atomic>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"

namespace GameplayEngine {
namespace {

using GameDataTest::ConsoleCapture;
using GameDataTest::FailureOf;
using GameDataTest::LoadBasicTables;
using GameDataTest::ScopedLoader;
using Json = nlohmann::ordered_json;

const std::string kCardHeader = "TypeID,Name,Category,Rarity,Gender,MaxLevel,LP,MaxLP,HP,MaxHP,Attack,"
                                "Recover,SkillScore,Skill1,Skill2,Skill3,"
                                "LeadInfo\n";

// Entries are written as {HP, LP}, the order in which CardLevelData is filled.
std::vector<CardLevelData> Levels(std::initializer_list<std::pair<int, int>> entries) {
    std::vector<CardLevelData> levels;
    for (const auto& [hp, lp] : entries) {
        levels.push_back(CardLevelData{hp, lp});
    }
    return levels;
}

// Reads the levels back through the public lookup, starting at 1. A level that was never loaded
// would not stop the loop: its entry would hold the values of DEFAULT_CARD, and the comparison in
// the caller would show the difference.
std::vector<std::pair<int, int>> LevelsOf(const std::string& cardClass, int maxLevel) {
    std::vector<std::pair<int, int>> levels;
    for (int level = 1; level <= maxLevel; ++level) {
        const ClassicCardBaseInfo* record = ClassicCardInfoReader::GetCardInfo(cardClass, level);
        levels.emplace_back(record->mHP, record->mLoyalty);
    }
    return levels;
}

TEST(CardLevelDataGeneratorTest, SpreadsTheRangesOverTheLevels) {
    struct LevelCase {
        int mMaxLevel, mMinHP, mMaxHP, mMinLP, mMaxLP;
        std::vector<CardLevelData> mExpected;
    };
    // In the first row HP and LP together grow by the same 4 points at each level: 13, 17, 21, 25,
    // 29. LP reaches its maximum of 8 at level 4, so the last step gives all 4 points to HP, from
    // 17 to 21. The 100 to 160 row divides evenly, 12 HP and 5 LP a step, and has nothing to
    // spare. In the final row two steps of 2 reach only 4, so the last level is set to 5.
    const std::vector<LevelCase> cases = {
        // The spare point of each step goes to LP on odd entries and HP on even ones, until LP is full.
        {5, 10, 21, 3, 8, Levels({{10, 3}, {12, 5}, {14, 7}, {17, 8}, {21, 8}})},
        {5, 0, 6, 0, 6, Levels({{0, 0}, {1, 2}, {3, 3}, {4, 5}, {6, 6}})},
        {6, 100, 160, 20, 45, Levels({{100, 20}, {112, 25}, {124, 30}, {136, 35}, {148, 40}, {160, 45}})},
        // One level: the level 1 values, whatever the maxima say.
        {1, 7, 20, 4, 9, Levels({{7, 4}})},
        {0, 7, 20, 4, 9, Levels({{7, 4}})},
        // The last level is always the maximum, even where the steps fall short of it.
        {3, 0, 5, 0, 0, Levels({{0, 0}, {2, 0}, {5, 0}})},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE("levels " + std::to_string(c.mMaxLevel) + " HP " + std::to_string(c.mMinHP) + "-" +
                     std::to_string(c.mMaxHP) + " LP " + std::to_string(c.mMinLP) + "-" +
                     std::to_string(c.mMaxLP));
        EXPECT_EQ(CardLevelDataGenerator::GetLevelInfo(c.mMaxLevel, c.mMinHP, c.mMaxHP, c.mMinLP, c.mMaxLP),
                  c.mExpected);
    }
}

// Gives each test freshly loaded tables and undoes the static settings that a test may leave
// behind. The icon factory has to be cleared in TearDown because a test installs a lambda that
// captures one of its local variables by reference, and a later call would reach a variable that
// no longer exists.
class ClassicCardInfoReaderTest : public ::testing::Test {
protected:
    void SetUp() override { LoadBasicTables(); }
    void TearDown() override {
        GameDataTest::ForgetBasicTables();
        ClassicCardInfoReader::SetCategoryIconFactory({});
        QVExceptionWorker::RestException();
    }

    // As a member, the loader is in place before SetUp loads the tables and lasts through the test
    // body, where the same CSV file may be read again.
    ScopedLoader mLoader{"basic"};
};

TEST_F(ClassicCardInfoReaderTest, EachLevelIsARecordFoundByTypeIDAndByClassAndLevel) {
    EXPECT_EQ(LevelsOf("Minister", 5),
              (std::vector<std::pair<int, int>>{{10, 3}, {12, 5}, {14, 7}, {17, 8}, {21, 8}}));
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        // The type ID in a row belongs to level 1 and each further level takes the next number, so
        // Minister level 3 is 100003. All four lookups must return the same pointer, not just
        // equal records, with the class given in its short or its full form.
        const ClassicCardBaseInfo* byID = ClassicCardInfoReader::GetCardInfo(100000 + level);
        EXPECT_EQ(byID, ClassicCardInfoReader::GetCardInfo("Minister", level));
        EXPECT_EQ(byID, ClassicCardInfoReader::GetCardInfo("GameplayEngine.Cards.Minister", level));
        EXPECT_EQ(byID, ClassicCardInfoReader::GetCardInfo(
                            CardTypeLevelPair("GameplayEngine.Cards.Minister", level)));
        EXPECT_EQ(byID->mLevel, level);
        EXPECT_EQ(byID->mCardType, "GameplayEngine.Cards.Minister");
        EXPECT_EQ(byID->mCategoryName, CategoryName::OfficialCat);
        EXPECT_EQ(byID->mRarity, Rarity::SR);
        EXPECT_EQ(byID->mGender, Gender::MALE);
        EXPECT_EQ(byID->mAttack, 2);
        EXPECT_EQ(byID->mRecover, 1);
        EXPECT_EQ(byID->mSkillScore, 4);
        EXPECT_EQ(ClassicCardInfoReader::GetCardMaxLevel(*byID), 5);
    }
    EXPECT_EQ(LevelsOf("General", 6), (std::vector<std::pair<int, int>>{
                                          {100, 20}, {112, 25}, {124, 30}, {136, 35}, {148, 40}, {160, 45}}));
}

TEST_F(ClassicCardInfoReaderTest, ASingleLevelRowKeepsItsLevelOneValues) {
    const ClassicCardBaseInfo* eunuch = ClassicCardInfoReader::GetCardInfo(100401);
    EXPECT_EQ(eunuch->mHP, 7);
    EXPECT_EQ(eunuch->mLoyalty, 4);
    EXPECT_EQ(ClassicCardInfoReader::GetCardMaxLevel(*eunuch), 1);
    // A one-level row occupies a single ID, so 100402 belongs to no card. The miss is reported on
    // the console and answered with DEFAULT_CARD, so callers can't detect it by testing for null.
    ConsoleCapture console;
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(100402), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_TRUE(console.Has("Invalid Card Type ID:100402"));
}

TEST_F(ClassicCardInfoReaderTest, LettersSkillsAndTableOrder) {
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(100101)->mGender, Gender::FEMALE);
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(100401)->mGender, Gender::NEUTRAL);
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(100101)->mRarity, Rarity::N);
    // Letters other than the listed ones load as INVALID instead of failing the table.
    const ClassicCardBaseInfo* jester = ClassicCardInfoReader::GetCardInfo(1001);
    EXPECT_EQ(jester->mRarity, Rarity::INVALID);
    EXPECT_EQ(jester->mGender, Gender::INVALID);
    EXPECT_FALSE(jester->IsVSCard());
    EXPECT_TRUE(ClassicCardInfoReader::GetCardInfo(100001)->IsVSCard());

    // Skill1 and Skill3 of the General, the empty Skill2 left out.
    const ClassicCardBaseInfo* general = ClassicCardInfoReader::GetCardInfo(100203);
    // Skills are compared by address: a card's list points at the entries of the skill table.
    // Empty skill cells leave no gap, so the skill from the third column sits at index 1.
    ASSERT_EQ(general->mSkillList.size(), 2u);
    EXPECT_EQ(general->mSkillList[0], &ClassicSkillInfoReader::GetSkillInfo("Behead"));
    EXPECT_EQ(general->mSkillList[1], &ClassicSkillInfoReader::GetSkillInfo("Inspect"));
    EXPECT_TRUE(ClassicCardInfoReader::GetCardInfo(100101)->mSkillList.empty());

    std::vector<std::string> firstLevels;
    // One record per class, its level 1, in the order of the table's rows. Jester shows that IDs
    // play no part in this: 1001 is the lowest ID and still comes last.
    for (const ClassicCardBaseInfo* record : ClassicCardInfoReader::GetTypeSpecificCardInfoList()) {
        EXPECT_EQ(record->mLevel, 1);
        firstLevels.push_back(record->GetCardClassName());
    }
    EXPECT_EQ(firstLevels,
              (std::vector<std::string>{"Minister", "Maid", "General", "Queen", "Eunuch", "Jester"}));
    // One record for each level of the six classes, 21 in all. DEFAULT_CARD is not counted among
    // them, although a lookup can return it.
    EXPECT_EQ(ClassicCardInfoReader::GetAllCardInfo().size(), 5u + 5u + 6u + 3u + 1u + 1u);
}

// A leader is a record of its own type, LeaderCardBaseInfo, reached by a cast from the common
// pointer. The follower counts come from the row, so they don't change with the level as HP and LP
// do.
TEST_F(ClassicCardInfoReaderTest, LeaderCardsKeepTheirPositiveFollowerCounts) {
    for (int level = 1; level <= 3; ++level) {
        const ClassicCardBaseInfo* queen = ClassicCardInfoReader::GetCardInfo("Queen", level);
        ASSERT_TRUE(queen->IsLeaderCard());
        const auto* leader = dynamic_cast<const LeaderCardBaseInfo*>(queen);
        ASSERT_NE(leader, nullptr);
        EXPECT_EQ(leader->mFollowerSet, (std::map<CategoryName, int>{{CategoryName::RoyalCat, 1}}));
    }
    EXPECT_FALSE(ClassicCardInfoReader::GetCardInfo("Minister", 1)->IsLeaderCard());
}

TEST_F(ClassicCardInfoReaderTest, LeadInfoVariants) {
    struct LeadCase {
        const char* mLeadInfo;
        std::map<CategoryName, int> mExpected;
    };
    // A repeated category takes the later count as long as that is positive: 2 then 3 gives 3, but
    // 2 then 0 stays at 2. Counts of zero or less add nothing, and a semicolon at the end is
    // accepted.
    const std::vector<LeadCase> cases = {
        {"RoyalCat:2;RoyalCat:3", {{CategoryName::RoyalCat, 3}}},
        {"RoyalCat:2;RoyalCat:0", {{CategoryName::RoyalCat, 2}}},
        {"PeopleCat:-1", {}},
        {"SlaveCat:1;MilitaryCat:2;", {{CategoryName::SlaveCat, 1}, {CategoryName::MilitaryCat, 2}}},
    };
    for (const LeadCase& c : cases) {
        SCOPED_TRACE(c.mLeadInfo);
        // Each load replaces the whole table, which is why every case can use type ID 5 and the
        // name Lord again without a collision.
        ClassicCardInfoReader::InitStaticClassicCardInfo(
            kCardHeader + "5,Lord,RoyalCat,SR,M,1,1,1,1,1,0,0,0,,,," + c.mLeadInfo + "\n");
        const ClassicCardBaseInfo* lord = ClassicCardInfoReader::GetCardInfo(5);
        // A LeadInfo cell makes a leader card even when no follower count is positive.
        ASSERT_TRUE(lord->IsLeaderCard());
        EXPECT_EQ(dynamic_cast<const LeaderCardBaseInfo*>(lord)->mFollowerSet, c.mExpected);
    }
}

TEST_F(ClassicCardInfoReaderTest, PlaceholderRecords) {
    const ClassicCardBaseInfo* defaultCard = ClassicCardBaseInfo::DEFAULT_CARD();
    EXPECT_EQ(defaultCard->mTypeID, -1);
    EXPECT_EQ(defaultCard->mLevel, 1);
    EXPECT_EQ(defaultCard->mCardType, "GameplayEngine.Cards.DefaultCard");
    EXPECT_EQ(defaultCard->mCategoryName, CategoryName::UnknownCat);
    EXPECT_EQ(defaultCard->mRarity, Rarity::N);
    EXPECT_EQ(defaultCard->mGender, Gender::MALE);
    EXPECT_EQ(defaultCard->mHP + defaultCard->mLoyalty + defaultCard->mAttack + defaultCard->mRecover, 0);
    EXPECT_TRUE(defaultCard->mSkillList.empty());
    EXPECT_EQ(defaultCard->GetSimpleDebugInfo(), "DEFAULT_CARD");

    // The category placeholders differ in HP, rising by 10 along the list. They are still
    // recognised as category cards and not as real cards, and GetCategoryCard must return the very
    // object from the list.
    std::vector<int> categoryHP;
    for (const ClassicCardBaseInfo* placeholder : ClassicCardBaseInfo::CATEGORY_CARD_LIST()) {
        categoryHP.push_back(placeholder->mHP);
        EXPECT_TRUE(ClassicCardBaseInfo::IsCategoryCard(placeholder));
        EXPECT_FALSE(ClassicCardBaseInfo::IsRealTypeCard(placeholder));
        EXPECT_EQ(ClassicCardBaseInfo::GetCategoryCard(placeholder->mCategoryName), placeholder);
    }
    EXPECT_EQ(categoryHP, (std::vector<int>{0, 10, 20, 30, 40}));
    EXPECT_EQ(ClassicCardBaseInfo::GetCategoryCard(CategoryName::RoyalCat)->GetSimpleDebugInfo(), "RoyalCat");

    const ClassicCardBaseInfo* female = ClassicCardBaseInfo::GetGenderCard(Gender::FEMALE);
    EXPECT_EQ(female->GetSimpleDebugInfo(), "FEMALE");
    EXPECT_TRUE(ClassicCardBaseInfo::IsGenderCard(female));
    EXPECT_FALSE(ClassicCardBaseInfo::IsCategoryCard(female));
    // A placeholder that equals the default card in every field is still told apart by identity.
    EXPECT_EQ(ClassicCardBaseInfo::GetGenderCard(Gender::MALE)->GetSimpleDebugInfo(), "MALE");
    // Values without a placeholder give null here, unlike the table lookups, which fall back to
    // DEFAULT_CARD. Callers of GetGenderCard and GetCategoryCard therefore need a null check.
    EXPECT_EQ(ClassicCardBaseInfo::GetGenderCard(Gender::INVALID), nullptr);
    EXPECT_EQ(ClassicCardBaseInfo::GetCategoryCard(CategoryName::UnknownCat), nullptr);
    EXPECT_FALSE(ClassicCardBaseInfo::IsRealTypeCard(defaultCard));
    EXPECT_FALSE(ClassicCardBaseInfo::IsRealTypeCard(nullptr));
    EXPECT_TRUE(ClassicCardBaseInfo::IsRealTypeCard(ClassicCardInfoReader::GetCardInfo(100001)));
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(100002)->GetSimpleDebugInfo(), "Minister_2");
}

TEST_F(ClassicCardInfoReaderTest, TheDefaultCardIsFoundByIDByClassAndFromJsonWithoutKeys) {
    // Asking for the default card outright is not a miss. Its ID -1, its class name and JSON
    // lacking both keys all lead to it, and the capture spans the three lookups to prove that none
    // of them logs an invalid type.
    ConsoleCapture console;
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(-1), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo("DefaultCard", 1), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(Json::object(), "Type", "Level"),
              ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_FALSE(console.Has("Invalid Card Type"));
    const Json queen = Json::parse(R"({"Type": "Queen", "Level": 2})");
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(queen, "Type", "Level"),
              ClassicCardInfoReader::GetCardInfo(100302));
}

TEST_F(ClassicCardInfoReaderTest, MissingLookupsYieldTheDefaultCardWithAnAssertion) {
    // Both misses return normally and only leave a message naming what was asked for.
    // GetCardMaxLevel is stricter: it fails for the default card, so it must not be called on the
    // result of a lookup that may have missed.
    ConsoleCapture console;
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(999), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_TRUE(console.Has("Invalid Card Type ID:999"));
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo("Minister", 9), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_TRUE(console.Has("Invalid Card Type:Minister Level:9"));
    EXPECT_NE(FailureOf([] { ClassicCardInfoReader::GetCardMaxLevel(*ClassicCardBaseInfo::DEFAULT_CARD()); }),
              "");
}

TEST_F(ClassicCardInfoReaderTest, CardScoreAndSilver) {
    // 2 + 1 + 2 x (12 + 5) + 4
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo("Minister", 2)->GetCardScore(), 41);
    // 5 + 3 + 2 x (160 + 45) + 9
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo("General", 6)->GetCardScore(), 427);

    // Placeholders have no score. Asking for one logs an error and gives 0 instead of failing, and
    // the capture is cleared in between so that the second check can't pass on the first message.
    ConsoleCapture console;
    EXPECT_EQ(ClassicCardBaseInfo::GetCategoryCard(CategoryName::RoyalCat)->GetCardScore(), 0);
    EXPECT_TRUE(console.Has("[ERROR]"));
    console.Clear();
    EXPECT_EQ(ClassicCardBaseInfo::DEFAULT_CARD()->GetCardScore(), 0);
    EXPECT_TRUE(console.Has("[ERROR]"));

    struct SilverCase {
        const char* mClass;
        int mLevel;
        int mExpected;
    };
    // The price is a rate per level times the level: Minister pays 150 a level, so level 3 costs
    // 450, and Maid pays 50, so level 5 costs 250. Queen's leader factor raises 150 to 225, which
    // gives 675 at level 3. The reward for retiring a card equals the cost of levelling it up, so
    // one expected value serves both checks.
    for (const SilverCase& c : std::vector<SilverCase>{{"Minister", 3, 450},
                                                       {"Queen", 3, 675},  // SR leader: x 1.5
                                                       {"Queen", 1, 225},  // 150 x 1.5
                                                       {"Maid", 5, 250},   // N
                                                       {"Eunuch", 1, 100}, // R
                                                       {"General", 6, 1200},
                                                       {"Jester", 1, 0}}) { // INVALID rarity (-1)
        SCOPED_TRACE(std::string(c.mClass) + "_" + std::to_string(c.mLevel));
        const ClassicCardBaseInfo* record = ClassicCardInfoReader::GetCardInfo(c.mClass, c.mLevel);
        EXPECT_EQ(record->GetLevelUpSilverCost(), c.mExpected);
        EXPECT_EQ(record->GetRetireSilverReward(), c.mExpected);
    }
}

TEST_F(ClassicCardInfoReaderTest, JsonFormsAndPairs) {
    const ClassicCardBaseInfo* minister = ClassicCardInfoReader::GetCardInfo("Minister", 2);
    // The text is compared whole, so the order of the keys counts as well as their values, and the
    // type is written in its short form, without the namespace prefix.
    EXPECT_EQ(minister->ToJsonData(7).dump(), R"({"Index":7,"Type":"Minister","Level":2})");

    const CardTypeLevelPair pair = minister->GetCardTypeLevelPair();
    EXPECT_EQ(pair.GetNameString(), "Minister_2");
    EXPECT_EQ(pair, CardTypeLevelPair("GameplayEngine.Cards.Minister", 2));
    EXPECT_NE(pair, CardTypeLevelPair("GameplayEngine.Cards.Minister", 3));
    // Equal pairs must also hash equally. If CardTypeLevelPairHash used something that operator==
    // ignores, the copy could land in another bucket and the set would hold 2.
    std::unordered_set<CardTypeLevelPair, CardTypeLevelPairHash> pairs{pair, CardTypeLevelPair(pair)};
    EXPECT_EQ(pairs.size(), 1u);

    // Reading turns the short name into the full class name and writing shortens it again, so a
    // deck entry survives the round trip unchanged.
    const CardDeckInfo deck(Json::parse(R"({"Type": "Queen", "Level": 3, "Count": 2})"));
    EXPECT_EQ(deck.mCardTypeLevelPair, CardTypeLevelPair("GameplayEngine.Cards.Queen", 3));
    EXPECT_EQ(deck.mCount, 2);
    EXPECT_EQ(deck.ToJsonData().dump(), R"({"Type":"Queen","Level":3,"Count":2})");
    EXPECT_EQ(CardDeckInfo(pair, 4).ToJsonData().dump(), R"({"Type":"Minister","Level":2,"Count":4})");

    EXPECT_EQ(ClassicCardInfoReader::GetCardTypeFromName("Queen"), "GameplayEngine.Cards.Queen");
    EXPECT_EQ(ClassicCardInfoReader::GetCardTypeFromName("Nobody"), std::nullopt);
    // An unknown class and a missing Type both fail the construction. A deck entry does not fall
    // back to the default card as the JSON lookup does.
    EXPECT_NE(FailureOf([] { CardDeckInfo(Json::parse(R"({"Type": "Nobody", "Level": 1, "Count": 1})")); }),
              "");
    EXPECT_NE(FailureOf([] { CardDeckInfo(Json::parse(R"({"Level": 1, "Count": 1})")); }), "");
}

TEST_F(ClassicCardInfoReaderTest, DisplayNamesComeFromTheTextTable) {
    EXPECT_EQ(ClassicCardInfoReader::GetDisplayCardName("Minister"), "Minister");
    EXPECT_EQ(ClassicCardInfoReader::GetDisplayCardName(CategoryName::RoyalCat), "Royal family");
    EXPECT_EQ(ClassicCardInfoReader::GetDisplayCardName(100003), "Minister");
    // A card with no entry in the text table still gets a name, made from a marker and its class,
    // so a gap in the texts shows up on display instead of failing.
    EXPECT_EQ(ClassicCardInfoReader::GetDisplayCardName(100101), "Invalid_STRING_Maid");
}

TEST_F(ClassicCardInfoReaderTest, HasSkillFollowsTheSkillClassHierarchy) {
    const ClassicCardBaseInfo* queen = ClassicCardInfoReader::GetCardInfo("Queen", 1);
    // Until a hook is set, a skill matches by its exact class name alone. The hook then supplies
    // the inheritance and affects the queen's record at once, with no reload. Maid has no skills,
    // so the hook changes nothing for her.
    EXPECT_TRUE(queen->HasSkill("GameplayEngine.Cards.StrongBeheadSkill"));
    EXPECT_FALSE(queen->HasSkill("GameplayEngine.Cards.BeheadSkill"));
    ClassicSkillInfoReader::SetSkillClassDerivesHook([](const std::string& derived, const std::string& base) {
        return derived == "GameplayEngine.Cards.StrongBeheadSkill" &&
               base == "GameplayEngine.Cards.BeheadSkill";
    });
    EXPECT_TRUE(queen->HasSkill("GameplayEngine.Cards.BeheadSkill"));
    EXPECT_FALSE(ClassicCardInfoReader::GetCardInfo("Maid", 1)->HasSkill("GameplayEngine.Cards.BeheadSkill"));
}

TEST_F(ClassicCardInfoReaderTest, MalformedTablesFailNamingTheRowAndKeepThePreviousTables) {
    ConsoleCapture console;
    const std::string ok = "10,Knight,MilitaryCat,R,M,3,1,3,5,9,1,1,0,,,,\n";
    struct BadCase {
        std::string mRows;
        std::string mExpected;
    };
    const std::vector<BadCase> cases = {
        // Knight takes 10 to 12, so a second row starting at 12 collides on its first level.
        {ok + "12,Page,PeopleCat,N,M,2,1,2,1,2,0,0,0,,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the type ID 12 (Page level 1) is already used on "
         "line 2"},
        {ok + "20,Knight,MilitaryCat,R,M,1,1,1,1,1,0,0,0,,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the card Knight_1 already exists (class listed on "
         "line 2)"},
        {ok + "20,Page,PeopleCat,N,M,1,1,1,1,1,0,0,0,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the row has 16 cells, 17 are needed"},
        {ok + "\n", "Failed to load csv/ClassicCardInfo.csv line 3: the row has 1 cells, 17 are needed"},
        {ok + "20,Page,KingCat,N,M,1,1,1,1,1,0,0,0,,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the category \"KingCat\" does not exist"},
        {ok + "20,Page,PeopleCat,N,M,1,1,1,1,1,0,0,0,NoSuchSkill,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the skill ID NoSuchSkill is not in the skill table"},
        {ok + "20,Page,PeopleCat,N,M,1,1,1,1,1,0,0,0,,,,RoyalCat\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: LeadInfo pair \"RoyalCat\" has no count"},
        {ok + "20,Page,PeopleCat,N,M,1,1,1,1,1,0,0,0,,,,KingCat:1\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: LeadInfo names the unknown category \"KingCat\""},
        {ok + "20,Page,PeopleCat,N,M,0,1,1,1,1,0,0,0,,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: MaxLevel must be 1 or more, not 0"},
        {ok + "-1,Page,PeopleCat,N,M,1,1,1,1,1,0,0,0,,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the type ID -1 belongs to the default card"},
        {ok + "20,DefaultCard,PeopleCat,N,M,1,1,1,1,1,0,0,0,,,,\n",
         "Failed to load csv/ClassicCardInfo.csv line 3: the class DefaultCard belongs to the default card"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.mRows);
        // The full message is compared, so a change in its wording has to be repeated here. A
        // blank line is not skipped: it counts as a row with 1 cell.
        EXPECT_EQ(FailureOf([&] { ClassicCardInfoReader::InitStaticClassicCardInfo(kCardHeader + c.mRows); }),
                  c.mExpected);
        EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(100001)->GetCardClassName(), "Minister");
        EXPECT_EQ(ClassicCardInfoReader::GetTable().gCardInfoDict.count(10), 0u);
    }
    EXPECT_TRUE(console.Has("Card Knight, Level 1 already exists!"));

    const std::string nonNumeric = FailureOf([] {
        ClassicCardInfoReader::InitStaticClassicCardInfo(kCardHeader + "20,Page,PeopleCat,N,M,1,1,1,"
                                                                       "lots,1,0,0,0,,,,\n");
    });
    // Searching from the end with start position 0 can match only at the very beginning, so this
    // tests for a prefix. What follows the column name is left open.
    EXPECT_EQ(nonNumeric.rfind("Failed to load csv/ClassicCardInfo.csv line 2: column HP: ", 0), 0u)
        << nonNumeric;
}

TEST_F(ClassicCardInfoReaderTest, AnUnknownCardClassFailsTheLoadOnceClassesAreKnown) {
    ClassicCardInfoReader::SetCardClassExistsHook(
        [](const std::string& fullName) { return fullName != "GameplayEngine.Cards.Jester"; });
    const std::string text = ClientServices::LoadRequiredTextFile("csv/ClassicCardInfo.csv");
    EXPECT_EQ(FailureOf([&] { ClassicCardInfoReader::InitStaticClassicCardInfo(text); }),
              "Failed to load csv/ClassicCardInfo.csv line 7: the card class \"Jester\" does not exist");
    EXPECT_EQ(ClassicCardInfoReader::GetCardTypeFromName("Jester"), std::nullopt);
    EXPECT_EQ(ClassicCardInfoReader::GetCardTypeFromName("Anyone"), "GameplayEngine.Cards.Anyone");
}

TEST_F(ClassicCardInfoReaderTest, RecordsOfAReplacedTableStayValid) {
    // The pointer is taken before the reload and read after it. A reload therefore must not free
    // or overwrite the records of the table it replaces, since cards keep plain pointers to them.
    const ClassicCardBaseInfo* before = ClassicCardInfoReader::GetCardInfo(100003);
    ClassicCardInfoReader::InitStaticClassicCardInfo(kCardHeader +
                                                     "10,Knight,MilitaryCat,R,M,1,1,1,5,5,1,1,0,,,,\n");
    EXPECT_EQ(ClassicCardInfoReader::GetCardInfo(10)->GetCardClassName(), "Knight");
    // A card created before the reload still reads its record.
    EXPECT_EQ(before->mHP, 14);
    EXPECT_EQ(before->GetSimpleDebugInfo(), "Minister_3");
}

TEST_F(ClassicCardInfoReaderTest, EachInstanceReaderMakesOneIconPerCategory) {
    std::vector<CategoryName> asked;
    // The factory is called while the reader is constructed, once per category, and is handed the
    // reader's own instance, null here. It returns an empty pointer each time, yet the dictionary
    // still has 5 entries, so a category being present does not mean that it has an icon.
    ClassicCardInfoReader::SetCategoryIconFactory([&](CategoryName category, IGameplayInstance* instance) {
        EXPECT_EQ(instance, nullptr);
        asked.push_back(category);
        return std::shared_ptr<ComponentBase>();
    });
    const ClassicCardInfoReader reader(nullptr);
    EXPECT_EQ(asked, (std::vector<CategoryName>{CategoryName::PeopleCat, CategoryName::SlaveCat,
                                                CategoryName::OfficialCat, CategoryName::MilitaryCat,
                                                CategoryName::RoyalCat}));
    EXPECT_EQ(reader.GetCategoryIconDict().size(), 5u);
}

// Runs without the fixture because it asks for fixed values per category and loads no tables.
TEST(CategoryInfoTest, InformerValues) {
    EXPECT_EQ(CategoryInfo::GetCategoryValue(CategoryName::PeopleCat), 2);
    EXPECT_EQ(CategoryInfo::GetCategoryValue(CategoryName::SlaveCat), 2);
    EXPECT_EQ(CategoryInfo::GetCategoryValue(CategoryName::OfficialCat), 3);
    EXPECT_EQ(CategoryInfo::GetCategoryValue(CategoryName::MilitaryCat), 4);
    EXPECT_EQ(CategoryInfo::GetCategoryValue(CategoryName::RoyalCat), 6);
}

TEST(ClassicCardInfoReaderConcurrency, LookupsDuringReloadsSeeWholeTables) {
    ScopedLoader loader{"basic"};
    LoadBasicTables();
    const std::string text = ClientServices::LoadRequiredTextFile("csv/ClassicCardInfo.csv");
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    // Declared after stop and mismatches, which the threads use by reference, so the threads are
    // joined before those two are destroyed.
    std::vector<std::jthread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const ClassicCardBaseInfo* record = ClassicCardInfoReader::GetCardInfo(100003);
                const ClassicCardBaseInfo* pair = ClassicCardInfoReader::GetCardInfo("General", 6);
                // Every reload uses the same text, so these values hold before, during and after
                // it. Any other value means that a lookup saw a table half built or fell back to
                // DEFAULT_CARD. The threads only count mismatches, and the check is made once they
                // have ended.
                if (record->mHP != 14 || record->mLoyalty != 7 || pair->mHP != 160) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        ClassicCardInfoReader::InitStaticClassicCardInfo(text);
    }
    // The flag has to be set before the clear. Destroying a jthread joins it, and since these
    // loops watch only this flag and not a stop token, the join would otherwise wait forever. The
    // tables are forgotten last, when no reader is left.
    stop = true;
    readers.clear();
    EXPECT_EQ(mismatches.load(), 0);
    GameDataTest::ForgetBasicTables();
}

} // namespace
} // namespace GameplayEngine
