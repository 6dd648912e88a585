/*
 * Checks the client's card, card group and story records as plain data: their JSON defaults and
 * round trips, the replacement of cards in a group, sorting, display names and the story progress
 * taken from check points. Most tests build a record in memory, change it through its methods and
 * compare the resulting lists or texts. The fixture matters mainly for the stored language and the
 * client's texts.
 */
#include "client/foundation/CardRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;

class CardRecordsTest : public ClientFixture {};

TEST_F(CardRecordsTest, GroupJsonDefaultsAndRoundTrip) {
    // An empty Cards object is enough for a usable group: the set type becomes 1 and both flags
    // false, and saving then writes out the fields that were absent.
    const StandardCardGroup bare = StandardCardGroup::CreateFromJSON(R"({"Cards":{},"UUID":"g"})");
    EXPECT_EQ(bare.GetCardSetType(), 1);
    EXPECT_FALSE(bare.Cards.isDefaultSet);
    EXPECT_FALSE(bare.Cards.isValidSet);
    EXPECT_EQ(
        bare.Cards.SaveToString(),
        R"({"mandatoryCards":{"mLeaderCards":[]},"otherCards":[],"cardSetType":1,"isValidSet":false,"isDefaultSet":false})");
    // Compares texts instead of fields, so a change in key order or a dropped field also fails the
    // round trip.
    const StandardCardGroup read = StandardCardGroup::CreateFromJSON(bare.SaveToString());
    EXPECT_EQ(read.SaveToString(), bare.SaveToString());
    EXPECT_THROW(StandardCardGroup::CreateFromJSON("not json"), std::runtime_error);
    const CardDataContent card =
        CardListInformation::CreateFromJSON(R"({"data":[{"UUID":"a1b2","typeId":101}]})").data[0];
    EXPECT_EQ(card.GetDebugPrint(), "a1b2-101");
    EXPECT_FALSE(card.locked);
    EXPECT_TRUE(card.IsValidUUID());
    // The texts hid and non are not empty, yet they don't count as a valid UUID.
    EXPECT_FALSE(CardDataContent(1, "hid", false, false).IsValidUUID());
    EXPECT_FALSE(CardDataContent(1, "non", false, false).IsValidUUID());
    const Style style = Style::FromJson(nlohmann::ordered_json::object());
    EXPECT_EQ(*style.font, "syht");
    EXPECT_EQ(*style.color, "0xffffff");
    EXPECT_EQ(style.size, 50);
    Style zero;
    zero.size = 0;
    EXPECT_FALSE(zero.IsSize());
}

// An empty old ID asks for a free place: the first empty slot is taken, or the list grows, but
// three filled slots refuse the card. A named old ID is replaced where it stands, and no new ID
// leaves an empty text there, so u1, u2 becomes u1 and an empty slot. An old ID that isn't found
// changes nothing.
TEST_F(CardRecordsTest, LeaderReplacement) {
    struct Case {
        std::vector<std::string> mSlots;
        std::string mOld;
        std::optional<std::string> mNew;
        std::vector<std::string> mAfter;
        bool mPlaced;
    } cases[] = {
        {{"", "u2"}, "", "u5", {"u5", "u2"}, true},
        {{"u1"}, "", "u5", {"u1", "u5"}, true},
        {{"u1", "u2", "u3"}, "", "u5", {"u1", "u2", "u3"}, false},
        {{"u1", "u2"}, "u2", std::nullopt, {"u1", ""}, true},
        {{"u1", "u2"}, "u9", "u5", {"u1", "u2"}, false},
    };
    for (const Case& c : cases) {
        LeaderCards leaders;
        leaders.mLeaderCards = c.mSlots;
        EXPECT_EQ(leaders.ReplaceCard(c.mOld, c.mNew), c.mPlaced);
        EXPECT_EQ(leaders.mLeaderCards, c.mAfter);
    }
    StandardCardGroup group;
    group.Cards.mandatoryCards.mLeaderCards = {"u1", ""};
    // The empty slot is dropped from the list of IDs, although it still counts towards the group's
    // size below.
    EXPECT_EQ(group.Cards.mandatoryCards.GetAllLeadCardIDs(), (std::vector<std::string>{"u1"}));
    EXPECT_EQ(group.GetLeftOverCardCount(), 13); // both leader entries count, the empty one too
}

TEST_F(CardRecordsTest, GroupReplacementByType) {
    StandardCardGroup group;
    group.UUID = "g";
    group.Cards.otherCards = {"o1"};
    const CardDataContent fresh(1, "n1", false, false);
    const CardDataContent stranger(1, "zz", false, false);
    // A null old card means adding. The other cards go from o1 to o1, n1, stay so when the unknown
    // zz is to be replaced, and become zz, n1 when o1 is.
    EXPECT_TRUE(group.ReplaceCard(nullptr, &fresh, AcceptedCardType::NormalCharacter));
    EXPECT_EQ(group.Cards.otherCards, (std::vector<std::string>{"o1", "n1"}));
    EXPECT_FALSE(group.ReplaceCard(&stranger, &fresh, AcceptedCardType::NormalCharacter));
    EXPECT_EQ(group.Cards.otherCards.size(), 2u);
    const CardDataContent old(1, "o1", false, false);
    EXPECT_TRUE(group.ReplaceCard(&old, &stranger, AcceptedCardType::NormalCharacter));
    EXPECT_EQ(group.Cards.otherCards.front(), "zz");
    // The leader list takes n1 although the other cards hold it already; replacement does not look
    // for duplicates across the two lists.
    EXPECT_TRUE(group.ReplaceCard(nullptr, &fresh, AcceptedCardType::Leader));
    EXPECT_EQ(group.Cards.mandatoryCards.mLeaderCards, (std::vector<std::string>{"n1"}));
    EXPECT_FALSE(group.ReplaceCard(nullptr, &fresh, AcceptedCardType::Scene));
    // Leaders come before the other cards, and a card held in both lists appears twice.
    EXPECT_EQ(group.AllCardsIds(), (std::vector<std::string>{"n1", "zz", "n1"}));
}

TEST_F(CardRecordsTest, SortingAndGroupNames) {
    CardListInformation list;
    list.data = {{1, "a", false, false}, {1, "b", true, false}, {1, "c", false, false}};
    // Locked counts as the higher value, so b leads in decreasing order and ends the list in
    // increasing order.
    list.SortByCriteria(static_cast<int>(CardGroupOrderingCriteria::By_Locked),
                        CardGroupDisplayOrdering::Decreasing);
    EXPECT_EQ(*list.data.front().UUID, "b");
    list.SortByCriteria(static_cast<int>(CardGroupOrderingCriteria::By_Locked),
                        CardGroupDisplayOrdering::Increasing);
    EXPECT_EQ(*list.data.back().UUID, "b");
    EXPECT_EQ(list.data[0].CompareTo(list.data[1], 9, CardGroupDisplayOrdering::Increasing), 0);

    // The language is stored before the texts are loaded, so that the group names below come out
    // in Chinese.
    mStored->SetString("QVLanguage", "Chinese");
    WordParser::Instance().loadInitString();
    StandardCardGroup group;
    group.Cards.isDefaultSet = true;
    // A default set writes 3 as a Chinese numeral with a star, while an ordinary group keeps its
    // digits.
    EXPECT_EQ(group.GetCardGroupName(3), "卡组三★");
    group.Cards.isDefaultSet = false;
    EXPECT_EQ(group.GetCardGroupName(11), "卡组11");
}

TEST_F(CardRecordsTest, StoryRecordLevelsAndFavours) {
    EXPECT_EQ(StoryModeRecord::GetLevel("ch3/part_2").value_or(0), 3);
    EXPECT_FALSE(StoryModeRecord::GetLevel("intro").has_value());
    StoryModeRecord record;
    record.mStoreRecords = StoryModeRecordStore::CreateFromJSON(
        R"({"currentCheckPoint":3,"checkPointList":[{"checkPointNumber":1,"score":4,"savingTime":"","crisisDegree":7,)"
        R"("characterFavorabilityList":[{"character":"Queen","favorLevel":2}]},{"checkPointNumber":2},{"checkPointNumber":3}]})");
    // A leftover from an earlier level; going to chapter 1 must clear it.
    record.mFavorabilityDegree = {{"Old", 1}};
    record.SetSavedPreviousLevelRecord("ch1/part_1");
    EXPECT_EQ(record.mCurrentLevel, 1);
    EXPECT_TRUE(record.mFavorabilityDegree.empty());
    // Chapter 2 starts from what check point 1 saved, hence crisis level 7 and Queen at 2.
    record.SetSavedPreviousLevelRecord("ch2/part_1");
    EXPECT_EQ(record.mCurrentLevel, 2);
    EXPECT_EQ(record.mCrisisLevel, 7);
    EXPECT_EQ(record.mFavorabilityDegree, (std::map<std::string, int32_t>{{"Queen", 2}}));
    record.SetSavedPreviousLevelRecord("ch3/part_1");
    EXPECT_EQ(record.mCurrentLevel, 2);
    record.mFavorabilityDegree = {{"A", 2}, {"C", 5}};
    record.mSavedfavorabilityDegree = {{"A", 3}, {"B", 1}};
    // A is in both maps with 2 and 3 and ends at 3, B comes from the saved map, and C keeps its 5.
    record.GenerateNewFavorability();
    EXPECT_EQ(record.mFavorabilityDegree, (std::map<std::string, int32_t>{{"A", 3}, {"B", 1}, {"C", 5}}));
    // An empty text raises invalid_argument here, whereas malformed group JSON raises
    // runtime_error.
    EXPECT_THROW(StoryModeRecordStore::CreateFromJSON(""), std::invalid_argument);
    const std::string saved = record.mStoreRecords.JsonToString();
    EXPECT_EQ(StoryModeRecordStore::CreateFromJSON(saved).JsonToString(), saved);
}

} // namespace
} // namespace PalaceClientTests
