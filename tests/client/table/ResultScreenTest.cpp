/*
 * Checks the result screen at two levels: its plain rules through direct calls, and its requests
 * over HTTP against a local server. The rule tests pass scores, match flags and totals to small
 * classes and free functions and compare the answers. The request tests sign in first, hand the
 * output of ResultRequestsFor to StartResultRequests, step frames until both answers arrive, and
 * then read what the server recorded. DataCtr, GameManager and the chapter hook are shared between
 * tests, so the fixtures have to set them up and clear them around each case.
 */
#include "client/table/ResultScreen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/RemoteManagers.h"
#include "engine/foundation/MessageReader.h"
#include "platform/scene/SceneObject.h"
#include "tests/client/ClientTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RestControl.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::ScoreAnimation;

// The shown score after each frame until the animation stops.
std::vector<int> RunToEnd(ScoreAnimation& animation) {
    // Holds changes only, so the starting score is missing and frames that repeat a value add
    // nothing. The limit of 1000 frames keeps an animation that does not stop from hanging the
    // test.
    std::vector<int> shown;
    for (int frame = 0; frame < 1000 && animation.Running(); ++frame) {
        const int before = animation.Shown();
        const int after = animation.Step();
        if (after != before)
            shown.push_back(after);
    }
    return shown;
}

TEST(ScoreAnimationTest, CountsOnePointEveryThirdFrameTowardsTheNewScore) {
    ScoreAnimation up;
    ASSERT_TRUE(up.Start("100", "5"));
    EXPECT_EQ(up.Target(), 105);
    // Two steps hold 100 and the third moves to 101. RunToEnd then begins its list at 102, because
    // 101 was already shown before its first step.
    EXPECT_EQ(up.Step(), 100);
    EXPECT_EQ(up.Step(), 100);
    EXPECT_EQ(up.Step(), 101);
    EXPECT_EQ(RunToEnd(up), (std::vector<int>{102, 103, 104, 105}));

    ScoreAnimation down;
    // The second text is a signed change, not a new score: 100 and -3 give a target of 97, reached
    // through 99 and 98.
    ASSERT_TRUE(down.Start("100", "-3"));
    EXPECT_EQ(RunToEnd(down), (std::vector<int>{99, 98, 97}));

    ScoreAnimation none;
    // A change of zero is accepted but leaves nothing to count, so Start returns true while the
    // animation is already at rest on 100.
    ASSERT_TRUE(none.Start("100", "0"));
    EXPECT_FALSE(none.Running());
    EXPECT_EQ(none.Shown(), 100);
}

TEST(ScoreAnimationTest, RefusesATextThatIsNotANumber) {
    ScoreAnimation animation;
    // A number followed by other text is refused as a whole rather than read as 5, and the refusal
    // leaves the animation stopped. Either argument can cause it.
    EXPECT_FALSE(animation.Start("100", "5 points"));
    EXPECT_FALSE(animation.Running());
    EXPECT_FALSE(animation.Start("a lot", "5"));
}

TEST(ResultCountdownTest, WaitsThirtyRealSecondsAtAnyFrameRate) {
    PalaceClient::RealSecondsCountdown countdown;
    countdown.Start(30);
    int endings = 0;
    // 120 * 29 frames of 1/120 second make 29 seconds, so no ending may be reported yet and one
    // second is left.
    for (int frame = 0; frame < 120 * 29; ++frame)
        endings += countdown.Advance(1.0 / 120) ? 1 : 0;
    EXPECT_EQ(endings, 0);
    EXPECT_EQ(countdown.SecondsLeft(), 1);
    // 120 frames would complete the thirty seconds; the extra one leaves room for rounding in the
    // summed fractions. The ending must be reported once, even if a frame follows it.
    for (int frame = 0; frame < 121; ++frame)
        endings += countdown.Advance(1.0 / 120) ? 1 : 0;
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(countdown.Running());
}

TEST(ResultExitTest, ChoosesTheExitByTheMatchKind) {
    using PalaceClient::ResultExit;
    // The first flag outranks the second here: with both set the player goes on to the next
    // battle, while the second alone leads back to the story.
    EXPECT_EQ(PalaceClient::ExitForBackToRoom(false, false), ResultExit::BackToRoom);
    EXPECT_EQ(PalaceClient::ExitForBackToRoom(false, true), ResultExit::BackToStory);
    EXPECT_EQ(PalaceClient::ExitForBackToRoom(true, true), ResultExit::NextVSAIBattle);
    // Here the story is chosen when the second flag stands without the first. With both set the
    // exit is the main menu, unlike the function above.
    EXPECT_EQ(PalaceClient::ExitForBackToMain(false, true), ResultExit::BackToStory);
    EXPECT_EQ(PalaceClient::ExitForBackToMain(true, true), ResultExit::MainMenu);
    EXPECT_EQ(PalaceClient::ExitForBackToMain(false, false), ResultExit::MainMenu);
    // When the first flag is set, the third picks between returning to the guide and a rematch.
    EXPECT_EQ(PalaceClient::BackButtonKey(true, false, true), "BACK_TO_GUIDE");
    EXPECT_EQ(PalaceClient::BackButtonKey(true, false, false), "GUIDE_MODE_REMATCH");
    EXPECT_EQ(PalaceClient::BackButtonKey(false, true, false), "REPLAY_BACK_TO_MAIN");
    EXPECT_EQ(PalaceClient::BackButtonKey(false, false, true), "");
}

TEST(ResultExitTest, TheStoryRewindNeverGoesBelowTheFirstPart) {
    // Six is taken off and the result is held at zero: 10 gives 4, 6 gives exactly 0, and 3 would
    // give -3 but stays at 0.
    EXPECT_EQ(PalaceClient::RewindPlayCount(10), 4);
    EXPECT_EQ(PalaceClient::RewindPlayCount(6), 0);
    EXPECT_EQ(PalaceClient::RewindPlayCount(3), 0);
}

TEST(ResultRequestsTest, ReportsAndRewardsByTheMatchKind) {
    // One row holds the inputs of ResultRequestsFor in argument order, then the expected outcome.
    struct Case {
        const char* mName;
        bool mVSAI, mGuide, mReplay, mVS, mWon;
        std::vector<int> mTotals;
        bool mStats, mRecord, mReward;
        int mHpDifference;
    };
    // In these rows the reward needs a won VS match in guide mode with two totals, while a VS-AI
    // record is due after a loss too. The hit point difference ignores the order of the totals: 12
    // and 54 give 42. Where no reward is due it stays 0.
    const std::vector<Case> cases = {
        {"online Classic", false, false, false, false, true, {30, 10}, false, false, false, 0},
        {"guide Classic", false, true, false, false, true, {30, 10}, true, false, false, 0},
        {"VS-AI win", true, true, false, true, true, {12, 54}, true, true, true, 42},
        {"VS-AI loss", true, true, false, true, false, {12, 54}, true, true, false, 0},
        {"guide VS win", false, true, false, true, true, {40, 0}, true, false, true, 40},
        {"VS replay", false, false, true, true, true, {40, 0}, false, false, false, 0},
        {"VS win, one result", true, true, false, true, true, {40}, true, true, false, 0},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since the same expectations serve every row.
        SCOPED_TRACE(c.mName);
        const PalaceClient::ResultRequests r =
            PalaceClient::ResultRequestsFor(c.mVSAI, c.mGuide, c.mReplay, c.mVS, c.mWon, c.mTotals);
        EXPECT_EQ(r.mStats, c.mStats);
        EXPECT_EQ(r.mVSAIRecord, c.mRecord);
        EXPECT_EQ(r.mReward, c.mReward);
        EXPECT_EQ(r.mHpDifference, c.mHpDifference);
    }
}

class ResultSeatNameTest : public ClientFixture {};

TEST_F(ResultSeatNameTest, AnUnnamedVSSeatIsTheOpponentAsOnItsPanelWhileClassicSeatsKeepTheirIDs) {
    // Seat 100 is the local player, 300 has a stored name, and 200 has neither. The mode matters
    // for 200 alone, which is the opponent in VS but keeps its ID in Classic.
    PalaceClient::DataCtr& data = PalaceClient::DataCtr::Instance();
    data.UserData.SetUID("100");
    PalaceClient::UserDataContent named("300");
    named.UserName = "Bob";
    data.RoomData.RefreshUserData(2, named);
    const struct {
        const char* mSeat;
        bool mVS;
        const char* mShown;
    } cases[] = {
        {"200", true, "Opponent"}, {"200", false, "Player 200"}, {"100", true, "You"},
        {"100", false, "You"},     {"300", true, "Bob"},         {"300", false, "Bob"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PalaceClient::ResultSeatName(c.mSeat, c.mVS), c.mShown)
            << c.mSeat << (c.mVS ? " VS" : " Classic");
    }
}

TEST_F(ResultSeatNameTest, TheSummaryCallsAnUnnamedWinnerWhatItsRowCallsIt) {
    using Result = GameplayEngine::GameResultDialogBase::PlayerResult;
    using GameplayEngine::MessageReader;
    std::ifstream table(std::string(PALACE_DATA_DIR) + "/csv/InGameStringResources.csv");
    MessageReader::InitStringResources(std::string(std::istreambuf_iterator<char>(table), {}));
    PalaceClient::DataCtr::Instance().UserData.SetUID("100");
    // Proves that the string table loaded and that the engine's sentence carries the raw ID, which
    // ResultSummary has to replace. Without this check, two equally missing texts could match
    // below.
    ASSERT_EQ(MessageReader::GetString("STRING_PLAYER_WIN", {"200"}), "200 wins.");
    const std::vector<Result> vs{Result("100", 40, 0, Result::WinningStatus::LOSER),
                                 Result("200", 90, 10, Result::WinningStatus::WINNER)};
    EXPECT_EQ(PalaceClient::ResultSummary(MessageReader::GetString("STRING_PLAYER_WIN", {"200"}), vs, true),
              MessageReader::GetString("STRING_PLAYER_WIN", {"Opponent"}));
    // This test stores no name for 300, so the winning partner is expected as Player 300 rather
    // than Bob.
    const std::vector<Result> classic{Result("100", 6, 0, Result::WinningStatus::ALLY_WINNER),
                                      Result("300", 44, 18, Result::WinningStatus::WINNER),
                                      Result("200", 40, 13, Result::WinningStatus::LOSER)};
    EXPECT_EQ(PalaceClient::ResultSummary(MessageReader::GetString("STRING_YOUR_PARTNER_WIN", {"300"}),
                                          classic, false),
              MessageReader::GetString("STRING_YOUR_PARTNER_WIN", {"Player 300"}));
    // A summary of the player's own win names nobody and stays as the engine wrote it.
    EXPECT_EQ(PalaceClient::ResultSummary("You win!", classic, false), "You win!");
}

// The result screen's two requests against the REST stand-in, signed in as the seeded account alice.
class ResultRequestsAgainstStandIn : public ClientFixture {
protected:
    // The server starts before the address is set because Start is what returns it. GameManager is
    // reset after that, so the login goes through a fresh manager.
    void SetUp() override {
        ClientFixture::SetUp();
        Palace::DevServer::DevServerOptions options;
        options.mDataDir = PALACE_DATA_DIR;
        options.mOutputDir = mServerFolder.Path().string();
        mWhere = mServer.Start(options);
        PalaceClient::WordParser& words = PalaceClient::WordParser::Instance();
        words.loadInitString();
        words.loadString();
        words.SetServerAddressParams(mWhere.mRestHttp);
        PalaceClient::GameManager::ResetInstance();
        bool signedIn = false;
        PalaceClient::GameManager::Instance()->authenticationManager->MakeLoginRequest(
            "alice@palace.test", "alice-pass",
            [&](const nlohmann::ordered_json& answer) {
                // The answer arrives while frames are stepped, so this flag is what StepUntil
                // waits on. It turns true only if DataCtr accepts the answer; otherwise the
                // assertion ends the set-up.
                signedIn = PalaceClient::DataCtr::Instance().RecordUserInformation(answer);
            },
            [&](const PalaceClient::HTTPValidateResult&) {});
        ASSERT_TRUE(StepUntil([&] { return signedIn; }));
        // Drops the login from the recorded requests, leaving the log to the test itself.
        mServer.Control().ClearRequests();
        mView =
            mRuntime->CreateObject("Result")->AddComponent<PalaceClient::ClassicGameResultDialogComponent>();
    }
    // The client side is reset before the server stops. The chapter hook is static and may hold
    // references to a finished test's locals, so it must be emptied here.
    void TearDown() override {
        PalaceClient::GameManager::ResetInstance();
        PalaceClient::HTTPRequestDoll::ResetInstance();
        PalaceClient::ClassicGameResultDialogComponent::SetChapterCardSetHook({});
        mServer.Stop();
        ClientFixture::TearDown();
    }

    // Declared before mServer and therefore destroyed after it, so the output folder outlasts the
    // server that was given its path.
    TempFolder mServerFolder;
    Palace::DevServer::DevServer mServer;
    Palace::DevServer::DevServerAddresses mWhere;
    PalaceClient::ClassicGameResultDialogComponent* mView = nullptr;
};

TEST_F(ResultRequestsAgainstStandIn, AWonVSBattleReportsTheResultAndAsksTheRewardForTheHitPointLead) {
    PalaceClient::DataCtr::Instance().isVSAIMode = true;
    PalaceClient::DataCtr::Instance().isGuideMode = true;
    // The player's default card group is a standard one.
    PalaceClient::StandardCardGroup group;
    group.Cards.isDefaultSet = true;
    group.Cards.cardSetType = static_cast<int>(PalaceClient::CardSetType::STANDARD);
    PalaceClient::DataCtr::Instance().CurrentStandardGroupList =
        std::vector<PalaceClient::StandardCardGroup>{group};
    // Totals of 54 and 12 give the lead of 42 that is looked for in hpDiff below.
    mView->StartResultRequests(PalaceClient::ResultRequestsFor(true, true, false, true, true, {54, 12}),
                               true);
    // Each answer is an optional: empty until its request is answered, then true or false for the
    // outcome. Both are waited for because one does not imply the other.
    ASSERT_TRUE(
        StepUntil([&] { return mView->StatsAnswer().has_value() && mView->RewardAnswer().has_value(); }));
    EXPECT_TRUE(*mView->StatsAnswer());
    EXPECT_TRUE(*mView->RewardAnswer());
    const auto stats = mServer.Control().RequestsNamed("updateUserStatsWithGameResult");
    // Exactly one request is required, so a result reported twice would fail here.
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].Field("userWin"), "1");
    const auto reward = mServer.Control().RequestsNamed("updateBattleRewardWithResult");
    ASSERT_EQ(reward.size(), 1u);
    EXPECT_EQ(reward[0].Field("hpDiff"), "42");
    EXPECT_EQ(reward[0].Field("cardSetType"), "STANDARD");
}

TEST_F(ResultRequestsAgainstStandIn, AGuideBattleTakesTheChaptersCardSetAndARefusedRewardIsOnlyLogged) {
    PalaceClient::DataCtr::Instance().isGuideMode = true;
    PalaceClient::DataCtr::Instance().GuideModeChapterPath = "ch2/part_3";
    std::string askedFor;
    // The hook notes the chapter path it receives. Its -1 shows up in the reward request as the
    // card set type INVALID.
    PalaceClient::ClassicGameResultDialogComponent::SetChapterCardSetHook(
        [&askedFor](const std::string& chapter, int) {
            askedFor = chapter;
            return -1; // the chapter has no fitting card group
        });
    mView->StartResultRequests(PalaceClient::ResultRequestsFor(false, true, false, true, true, {20, 0}),
                               true);
    ASSERT_TRUE(
        StepUntil([&] { return mView->StatsAnswer().has_value() && mView->RewardAnswer().has_value(); }));
    EXPECT_EQ(askedFor, "ch2/part_3");
    EXPECT_TRUE(*mView->StatsAnswer());
    // The stand-in refuses the INVALID type: the screen stays as it is, no reward dialog.
    EXPECT_FALSE(*mView->RewardAnswer());
    // The reward request is still sent without a fitting card group; the refusal comes from the
    // server.
    const auto reward = mServer.Control().RequestsNamed("updateBattleRewardWithResult");
    ASSERT_EQ(reward.size(), 1u);
    EXPECT_EQ(reward[0].Field("cardSetType"), "INVALID");
}

} // namespace
} // namespace PalaceClientTests
