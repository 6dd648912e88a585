#include "client/social/LeaderBoardRules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "tests/client/lobby/LobbySceneFixture.h"
#include "tools/devserver/RestApi.h"

namespace {

using namespace PalaceClient::LeaderBoardRules;
using Json = nlohmann::ordered_json;

TEST(LeaderBoardRows, TheBoardPadsToFiveRows) {
    // The drawn rows are limited by the range as well as by the entries: 1..2 of 9 draws 2 and
    // pads with 3. A range that ends before it starts, 5..4, draws none instead of giving a
    // negative count.
    const struct {
        int mStart, mEnd;
        std::size_t mEntries;
        int mDrawn, mEmpty;
    } rows[] = {
        {1, 100, 3, 3, 2}, {1, 100, 100, 100, 0}, {1, 100, 0, 0, 5}, {5, 4, 9, 0, 5}, {1, 2, 9, 2, 3}};
    for (const auto& row : rows) {
        const RowCount count = RowsFor(row.mStart, row.mEnd, row.mEntries);
        EXPECT_EQ(count.mDrawn, row.mDrawn) << row.mStart << ".." << row.mEnd << " of " << row.mEntries;
        EXPECT_EQ(count.mEmpty, row.mEmpty) << row.mStart << ".." << row.mEnd << " of " << row.mEntries;
    }
}

TEST(LeaderBoardOwnPosition, TheLastMatchingEntryGivesRankAndScore) {
    Json content = Json::array();
    for (int i = 1; i <= 9; ++i)
        content.push_back(Json::array({std::to_string(1000 + i), 900 - i}));
    // Index 3 is rank 4, so uid 1007 now stands twice: at rank 4 with 777 and at rank 7 with 900 -
    // 7 = 893. The later one has to win.
    content[3] = Json::array({"1007", 777});
    const auto found = OwnPosition(content, "1007");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->mRank, "7");
    EXPECT_EQ(found->mScore, "893");
    EXPECT_FALSE(OwnPosition(content, "2000"));
    // No board read yet, or a malformed one: not found.
    EXPECT_FALSE(OwnPosition(Json(), "1007"));
    // Neither element is a full pair: the first is a bare string, the second an array with a uid
    // but no score.
    EXPECT_FALSE(OwnPosition(Json::array({"1007", Json::array({"1007"})}), "1007"));
    EXPECT_EQ(Outside().mRank, "N/A");
    EXPECT_EQ(Outside().mScore, "Unknown");
}

TEST(LeaderBoardWinRate, WholePercentOrADashWithoutGames) {
    // 7 of 9 is 77.8 percent, so this case tells rounding, 78, from cutting off, 77.
    EXPECT_EQ(WinRateText(7, 9), "78%");
    EXPECT_EQ(WinRateText(0, 0), " - ");
    EXPECT_EQ(WinRateText(1, 2), "50%");
    EXPECT_EQ(WinRateText(3, 3), "100%");
}

} // namespace

namespace {

using PalaceClientTests::LobbySceneFixture;

class LeaderBoardStandInTest : public LobbySceneFixture {};

TEST_F(LeaderBoardStandInTest, TheBoardAnswersRankOrderedPairsFromRankOneAndStatisticsOfTheUserAsked) {
    mSettings["DEBUG_PLATFORM_LOGIN_TEST"] = "-1";
    Reinstall();
    ASSERT_TRUE(StartToStartButton());
    Click("Canvas/StartGameButton");
    TypeInto("Canvas/LoginMain/Email", "alice@palace.test");
    TypeInto("Canvas/LoginMain/Password", "alice-pass");
    Click("Canvas/LoginMain/SignIn");
    ASSERT_TRUE(StepUntil([this] { return Scene() == "mainScene"; }));
    const std::string key = PalaceClient::DataCtr::Instance().ClientKey;

    auto ask = [&](Palace::DevServer::FormRequest request) {
        const auto [status, body] = mServer.Rest().Answer(request);
        EXPECT_EQ(status, 200);
        // With exceptions switched off, a malformed body gives a discarded value, so it fails the
        // contains checks below instead of throwing out of the lambda.
        return Json::parse(body, nullptr, false);
    };
    const Json top =
        ask({"getleadboard",
             {{"clientKey", key}, {"leaderboardName", "scoreLeaderboard"}, {"start", "1"}, {"end", "2"}}});
    const Json all =
        ask({"getleadboard",
             {{"clientKey", key}, {"leaderboardName", "scoreLeaderboard"}, {"start", "1"}, {"end", "100"}}});
    ASSERT_TRUE(top.contains("content"));
    ASSERT_EQ(top["content"].size(), 2u);
    ASSERT_GE(all["content"].size(), 2u);
    // Rank 1 is the first pair of the whole board too: nothing is skipped at the top.
    EXPECT_EQ(top["content"][0], all["content"][0]);
    const auto first = Entry(top["content"][0]);
    ASSERT_TRUE(first);

    // The client key is alice's while the UID names another user, so statistics can be asked for
    // someone other than the one signed in.
    const Json stats = ask({"statisticdata", {{"clientKey", key}, {"UID", "1002"}}});
    ASSERT_TRUE(stats.contains("userStatisticData"));
    EXPECT_TRUE(stats["userStatisticData"].contains("totalGame"));
    const Json unknown = ask({"statisticdata", {{"clientKey", key}, {"UID", "99999"}}});
    EXPECT_EQ(unknown.value("result", ""), "fail");
}

} // namespace
