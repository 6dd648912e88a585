#include "client/collection/PresetChatController.h"

#include <gtest/gtest.h>

namespace PalaceClientTests {
namespace {

using PalaceClient::PresetChatController;
using PalaceClient::PresetChatInfo;

// A small table: two "All" presets of level 1, a king chain from level 1 to 2, a queen chain to 305.
const char* const TABLE = "ID,Cards,Question,Answer,FollowUp\n"
                          "101,All,Q101,,0\n"
                          "102,All,Q102,A102,0\n"
                          "103,\"VSKingCard,VSKingQinCard\",Q103,  ,201\n"
                          "201,VSKingCard,Q201,,0\n"
                          "301,VSQueenCard,Q301,,305\n"
                          "305,VSQueenCard,Q305,A305,0\n"
                          "not a row\n";

// A source that always answers `value` (a fair coin's face, and the first choice).
PresetChatController::RandomSource Always(int value) {
    return [value](int bound) { return std::min(value, bound - 1); };
}

TEST(PresetChat, TheTableGivesLevelsClassesAndAnswers) {
    PresetChatController chat;
    chat.InitPresetChat(TABLE);
    EXPECT_EQ(chat.Remaining(), 6u);
    EXPECT_EQ(chat.mPresetChatSet.at(1), (std::set<int>{101, 102, 103}));
    EXPECT_EQ(chat.mPresetChatSet.at(3), (std::set<int>{301, 305}));
    PresetChatInfo blank;
    blank.mAnswer = "  ";
    EXPECT_FALSE(blank.HasAnswer());
}

TEST(PresetChat, AFollowUpComesFirstAndOnlyWhileInThePool) {
    PresetChatController chat;
    chat.InitPresetChat(TABLE);
    PresetChatInfo asked;
    asked.mID = 301;
    asked.mFollowUpID = 305;
    const auto next = chat.GetNextPresetChat(asked, "GameplayEngine.Cards.VSQueenCard", Always(0));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->mID, 305);
    EXPECT_EQ(next->mAnswer, "A305");
    // Asked once, it is gone: the same follow-up now offers nothing, whatever the coin says.
    EXPECT_FALSE(chat.GetNextPresetChat(asked, "VSQueenCard", Always(1)).has_value());
}

TEST(PresetChat, RandomOffersComeFromTheLowestLevelTheCardSupports) {
    PresetChatController chat;
    chat.InitPresetChat(TABLE);
    // The server's record removes 101 and 102 before any offer.
    chat.UpdateWithUserRecord({101, 102});
    std::vector<int> offered;
    while (auto preset = chat.GetNextPresetChat(std::nullopt, "VSKingCard", Always(1)))
        offered.push_back(preset->mID);
    // Level 1 is used up before level 2; the queen's presets are never offered to the king.
    EXPECT_EQ(offered, (std::vector<int>{103, 201}));
    EXPECT_EQ(chat.mPresetChatSet.at(3).size(), 0u); // unsupported presets leave the pool for the scene
}

TEST(PresetChat, TailsOffersNothingAndAClassNobodyListsGetsNothing) {
    PresetChatController chat;
    chat.InitPresetChat(TABLE);
    EXPECT_FALSE(chat.GetNextPresetChat(std::nullopt, "VSKingCard", Always(0)).has_value());
    PresetChatController onlyClasses;
    onlyClasses.InitPresetChat("ID,Cards,Question,Answer,FollowUp\n201,VSKingCard,Q,,0\n");
    EXPECT_FALSE(onlyClasses.GetRandomPresetChat("VSMaidCard", Always(0)).has_value());
}

TEST(PresetChat, TheFailedReplyDoublesAtMostThreeTimes) {
    const std::string one = "Invalid Reply. ";
    EXPECT_EQ(PresetChatController::InvalidReply(Always(0)), one);
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += one;
    EXPECT_EQ(PresetChatController::InvalidReply(Always(1)), eight);
    int flips = 0;
    const PresetChatController::RandomSource headsThenTails = [&](int) { return flips++ == 0 ? 1 : 0; };
    EXPECT_EQ(PresetChatController::InvalidReply(headsThenTails), one + one);
}

} // namespace
} // namespace PalaceClientTests
