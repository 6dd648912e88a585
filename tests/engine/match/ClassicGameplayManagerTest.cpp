/*
 * Takes a classic match from its set-up through turns, countdown and reveal to settlement and the
 * result dialog, and checks the manager's state, seats and cards and the actions it sends to the
 * server. The fixture's helpers build actions from JSON or directly and pass them to the manager.
 * Stages depend on their order: a countdown needs a started turn, and the reveal needs the turn
 * end of the very last player. Further tests cover reconnecting, the turn count check, the
 * snapshot and the parameters of a seat.
 */
#include "engine/match/ClassicGameplayManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/MatchInitAction.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/match/ClassicGameRule.h"
#include "engine/match/NeedCheckComponent.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"

namespace {

using namespace ClassicMatchTest;
using namespace GameplayEngine;

// Returns the text of whatever standard exception the call raises, or an empty string if it raises
// none, so a missing exception shows up as a text mismatch.
std::string FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "";
}

class ClassicGameplayManagerTest : public ClassicMatchFixture {
protected:
    // Holds the engine state lock for the whole of HandleAction; the guard releases it on return,
    // also when the manager raises.
    void Handle(const Actions::EngineActionPtr& action) {
        GameplayEngine::EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mManager->HandleAction(action);
    }
    void TurnStart(const std::string& seat) {
        Handle(std::make_shared<Actions::PlayerTurnStartAction>(seat, Instance()));
    }
    // Calls the manager's turn end step directly, without HandleAction and without taking the lock
    // as Handle does. The turn count test sends the same kind of action through Handle instead.
    void TurnEnd(const std::string& seat) {
        mManager->UpdateAtPlayerTurnEnd(std::make_shared<Actions::PlayerTurnEndAction>(seat, Instance()));
    }
    void CountdownStart(const std::string& veryLast) {
        Handle(Read("CountDownStartAction", ClassicGameplayManager::NAME,
                    ordered_json{{"VeryLastPlayerID", veryLast}}));
    }
    void Reveal(const ordered_json& content) {
        Handle(Read("RevealPlayerCardResultAction", ClassicGameplayManager::NAME, content));
    }
    // The match up to the countdown, 1003 being the very last player.
    void ToCountdown() {
        SetUpMatch();
        // The turn start moves the match from GameStarterPrepare to NormalStage. Without it the
        // countdown action would land in NormalStage and raise.
        TurnStart("1002");
        CountdownStart("1003");
    }
    // Names the card with index 4 in the hand of seat 1002, which the client knows as Card_4 and
    // holds face down until the reveal.
    static ordered_json RevealContent() {
        return ordered_json::parse(
            R"({"PlayerList":[{"playerID":"1002","cardList":[{"Index":4,"Type":"KingCard","Level":1}]}]})");
    }
};

TEST_F(ClassicGameplayManagerTest, MatchInitBuildsSortedLinkedSeatsAndEntersStarterPreparation) {
    SetUpMatch();
    const auto& seats = mManager->GetPlayerList();
    ASSERT_EQ(seats.size(), 3u);
    EXPECT_EQ(seats[0]->GetID(), "1001");
    EXPECT_EQ(seats[1]->GetID(), "1002");
    EXPECT_EQ(seats[2]->GetID(), "1003");
    // The seats form a ring, so the player before the first seat is the last one.
    EXPECT_EQ(seats[0]->NextPlayer(), seats[1]);
    EXPECT_EQ(seats[0]->PreviousPlayer(), seats[2]);
    EXPECT_EQ(mManager->GetOwner(), seats[0]);
    EXPECT_EQ(mManager->GetPlayerByIndex(2), seats[2]);
    // An index without a seat gives null instead of raising.
    EXPECT_EQ(mManager->GetPlayerByIndex(7), nullptr);
    EXPECT_EQ(seats[0]->GetHandCardCount(), 2);
    EXPECT_EQ(seats[1]->GetHandCardCount(), 2);
    // A card whose face the client does not know is represented by a DefaultCard.
    EXPECT_NE(dynamic_cast<Cards::DefaultCard*>(Cards::CardUtil::GetCard("Card_4", Instance())), nullptr);
    EXPECT_EQ(mManager->GetCurrentStateName(), "GameStarterPrepare");
    EXPECT_EQ(SentStates(), std::vector<std::string>{"GameStarterPrepare"});
    ASSERT_NE(mManager->GetCardDeck(), nullptr);
    EXPECT_EQ(mManager->GetCardDeck()->GetPropertyID(), "CardDeck");
    EXPECT_EQ(mManager->GetCardDeck()->GetCount(), 20);
    EXPECT_FALSE(mManager->GetHideCardSwitch());
}

TEST_F(ClassicGameplayManagerTest, TheComboSettingOverridesTheSetUpOnlyWhenPresent) {
    struct Case {
        const char* mSetting;
        int mActionSwitch;
        bool mExpected;
    };
    // A null setting stands for an absent one, and then the switch from the set-up counts. A
    // present setting wins in both directions: "0" turns off a set-up of 1, and "1" turns on a
    // set-up of 0. The absent cases run first, before this test has added any setting.
    for (const Case& c :
         {Case{nullptr, 1, true}, Case{nullptr, 0, false}, Case{"0", 1, false}, Case{"1", 0, true}}) {
        SCOPED_TRACE(std::string(c.mSetting ? c.mSetting : "absent") + " / " +
                     std::to_string(c.mActionSwitch));
        // Each case needs a fresh match, so the fixture is torn down and built again inside the
        // loop. The setting is added between the two steps so that it is in place before the new
        // set-up starts.
        TearDown();
        if (c.mSetting != nullptr) {
            SettingsReader::AddExtraSettings(std::string("COMBO_SWITCH,") + c.mSetting + "\n");
        }
        SetUp();
        SetUpMatch(DefaultSeats(), 0, c.mActionSwitch);
        EXPECT_EQ(mManager->GetComboSwitch(), c.mExpected);
    }
}

TEST_F(ClassicGameplayManagerTest, OnlyTheFirstTurnStartLeavesStarterPreparation) {
    SetUpMatch();
    TurnStart("1002");
    EXPECT_EQ(mManager->GetCurrentStateName(), "NormalStage");
    // A second turn start must not send Next again, which would move the match from NormalStage to
    // CountdownStage. The list of sent states confirms that no further report went out.
    TurnStart("1003");
    EXPECT_EQ(mManager->GetCurrentStateName(), "NormalStage");
    EXPECT_EQ(SentStates(), (std::vector<std::string>{"GameStarterPrepare", "NormalStage"}));
}

TEST_F(ClassicGameplayManagerTest, CountdownStartNamesTheVeryLastPlayerToTheServer) {
    ToCountdown();
    EXPECT_EQ(mManager->GetCurrentStateName(), "CountdownStage");
    EXPECT_TRUE(mManager->IsCountDownStage());
    EXPECT_EQ(mManager->GetVeryLastPlayer(), SeatOf("1003"));
    auto assigned = SentOf<Actions::AssignCountdownLastPlayer>();
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0]->mCountdownLastPlayer, "1003");
    EXPECT_EQ(assigned[0]->mTargetID, "ClassicGameplayManager");
    EXPECT_EQ(SentStates().back(), "CountdownStage");
}

TEST_F(ClassicGameplayManagerTest, CountdownStartDuringStarterPreparationMovesThenRaises) {
    SetUpMatch();
    // Next from GameStarterPrepare leads to NormalStage, not to the CountdownStage that the
    // handler expects. The exception comes after the move, so the match is left in NormalStage.
    EXPECT_EQ(FailureOf([&] { CountdownStart("1003"); }),
              "Unexpected Next State: NormalStage Should be CountdownStage");
    EXPECT_EQ(mManager->GetCurrentStateName(), "NormalStage");
}

TEST_F(ClassicGameplayManagerTest, OnlyTheVeryLastPlayersTurnEndStartsTheReveal) {
    ToCountdown();
    // Turn ends of the other two seats must change nothing, since 1003 was named as the very last
    // player.
    TurnEnd("1001");
    TurnEnd("1002");
    EXPECT_EQ(mManager->GetCurrentStateName(), "CountdownStage");
    EXPECT_TRUE(SentOf<Actions::RevealPlayerCardAction>().empty());

    TurnEnd("1003");
    EXPECT_EQ(mManager->GetCurrentStateName(), "RevealStage");
    EXPECT_FALSE(mManager->IsCountDownStage());
    EXPECT_EQ(SentStates().back(), "RevealStage");
    auto reveal = SentOf<Actions::RevealPlayerCardAction>();
    ASSERT_EQ(reveal.size(), 1u);
    EXPECT_EQ(reveal[0]->mTargetID, "ClassicGameplayManager");
    EXPECT_EQ(reveal[0]->mPlayerList, (std::vector<std::string>{"1002", "1003"}))
        << "every seat but the owner";
    // Entering the reveal also leaves its message in the tip history.
    const auto history = Instance()->GetTipMessageCollection()->GetHistoryMessages(1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], MessageReader::GetMessageEntity("STRING_REVEAL_STAGE").mText);
}

TEST_F(ClassicGameplayManagerTest, TurnEndsOutsideTheCountdownNeverReveal) {
    SetUpMatch();
    // The same seat ends its turn once in GameStarterPrepare and once in NormalStage. No very last
    // player has been named in either, so neither may start a reveal.
    TurnEnd("1003");
    TurnStart("1002");
    TurnEnd("1003");
    EXPECT_EQ(mManager->GetCurrentStateName(), "NormalStage");
    EXPECT_TRUE(SentOf<Actions::RevealPlayerCardAction>().empty());
}

TEST_F(ClassicGameplayManagerTest, TheRevealSettlesTurnsTheHandFaceUpAndAsksForTheResult) {
    ToCountdown();
    TurnEnd("1003");
    Reveal(RevealContent());
    EXPECT_EQ(mManager->GetCurrentStateName(), "SettlementStage");
    EXPECT_EQ(SentStates().back(), "SettlementStage");
    EXPECT_EQ(SentOf<Actions::ClassicGameResultQueryAction>().size(), 1u);
    // The card is looked up again by its ID after the reveal; it must now have the type named in
    // the content in place of the face-down one.
    Cards::CardBase* revealed = Cards::CardUtil::GetCard("Card_4", Instance());
    ASSERT_NE(revealed, nullptr);
    EXPECT_EQ(CardClassShortName(revealed->GetCardBaseInfo()->mCardType), "KingCard");
}

TEST_F(ClassicGameplayManagerTest, ARevealedHiddenCardIsMadeWhenUnknownAndRefusedWhenItDiffers) {
    ToCountdown();
    TurnEnd("1003");
    ordered_json content = RevealContent();
    // The client has no Card_30 yet, so the manager has to make it from the type and level given
    // here.
    content["HiddenCardID"] = "Card_30";
    content["HiddenCardType"] = "MaidCard";
    content["HiddenCardLevel"] = 1;
    Reveal(content);
    ASSERT_NE(mManager->GetHiddenCard(), nullptr);
    EXPECT_EQ(mManager->GetHiddenCard()->GetPropertyID(), "Card_30");
    EXPECT_EQ(CardClassShortName(mManager->GetHiddenCard()->GetCardBaseInfo()->mCardType), "MaidCard");

    // A second match in the same manager cannot happen; a known hidden card that differs is the fault.
    mManager->mFlowState = ClassicGameMainState();
    // The first reveal left the match in SettlementStage, where another one would fail on the
    // state move. Reconnect works only from InActive, hence the new machine before it. The manager
    // still keeps Card_30, so naming Card_31 reaches the mismatch check.
    mManager->mFlowState.Reconnect(ClassicGameMainState::State::RevealStage);
    content["HiddenCardID"] = "Card_31";
    EXPECT_EQ(FailureOf([&] { Reveal(content); }), "ShowResult exception: HiddenCardID Mismatch!");
}

TEST_F(ClassicGameplayManagerTest, AHideCardActionKeepsTheFaceDownCard) {
    SetUpMatch();
    // The action carries only the card's ID; the manager must resolve it to the card object.
    Handle(Read("HideCardAction", ClassicGameplayManager::NAME, ordered_json{{"HiddenCard", "Card_5"}}));
    ASSERT_NE(mManager->GetHiddenCard(), nullptr);
    EXPECT_EQ(mManager->GetHiddenCard()->GetPropertyID(), "Card_5");
}

TEST_F(ClassicGameplayManagerTest, FinalResultsMustMatchTheSeatsOwnResults) {
    ToCountdown();
    TurnEnd("1003");
    Reveal(RevealContent());
    ResultSetProperty* own = SeatOf("1002")->GetResultSet();
    ASSERT_NE(own, nullptr);
    ordered_json wrong =
        ordered_json::parse(R"({"PlayerList":[{"playerID":"1002","totalTP":0,"isWinner":0}]})");
    // Being 5 above the seat's own HP result, the total must be refused, and the message must
    // quote both numbers.
    wrong["PlayerList"][0]["totalHP"] = own->mResultHP + 5;
    EXPECT_EQ(
        FailureOf([&] { Handle(Read("ClassicGameResultAction", ClassicGameplayManager::NAME, wrong)); }),
        "ResultHP mismatch+! player.mResultSet.mResultHP:" + std::to_string(own->mResultHP) +
            " pair.Value.mResultHP:" + std::to_string(own->mResultHP + 5));
}

TEST_F(ClassicGameplayManagerTest, TheResultDialogOpensAfterTheResultWait) {
    ToCountdown();
    TurnEnd("1003");
    Reveal(RevealContent());
    ordered_json results = ordered_json::object();
    results["PlayerList"] = ordered_json::array();
    // The HP totals are copied from the seats' own results, as a differing total would raise
    // before the dialog is made. Only 1002 is marked as the winner.
    for (const char* id : {"1001", "1002", "1003"}) {
        results["PlayerList"].push_back(ordered_json{{"playerID", id},
                                                     {"totalHP", SeatOf(id)->GetResultSet()->mResultHP},
                                                     {"totalTP", 3},
                                                     {"isWinner", std::string(id) == "1002" ? 1 : 0}});
    }
    Handle(Read("ClassicGameResultAction", ClassicGameplayManager::NAME, results));
    EXPECT_TRUE(SeatOf("1002")->GetResultSet()->mIsWinner);
    EXPECT_FALSE(SeatOf("1003")->GetResultSet()->mIsWinner);
    GameResultDialogBase* dialog = mManager->GetGameResultDialog();
    ASSERT_NE(dialog, nullptr);
    // The wait is counted in frame passes. With a wait of N the dialog is still hidden after N
    // passes and shows on pass N + 1.
    const int wait = QVSettings::GAME_WAIT_RESULT_TIME.load();
    for (int pass = 0; pass < wait; ++pass) {
        mHeadless->StepFrame();
    }
    EXPECT_FALSE(dialog->GetShow()) << "still waiting after " << wait << " passes";
    mHeadless->StepFrame();
    EXPECT_TRUE(dialog->GetShow());
    EXPECT_EQ(mManager->GetCurrentStateName(), "SettlementStage");
}

TEST_F(ClassicGameplayManagerTest, AReconnectEntersTheNamedStateWithoutAReport) {
    struct Case {
        const char* mState;
        bool mLastPlayerSet;
    };
    // Both cases send 1003 as the last player, but only a reconnect into CountdownStage takes it
    // over; in NormalStage it stays null.
    for (const Case& c : {Case{"CountdownStage", true}, Case{"NormalStage", false}}) {
        SCOPED_TRACE(c.mState);
        TearDown();
        SetUp();
        ordered_json content = ordered_json::object();
        content["CurrentClassicGameState"] = c.mState;
        content["CountdownLastPlayer"] = "1003";
        content["CurrentTurnCount"] = 7;
        content["SkipFirstDrawCard"] = 1;
        const ordered_json setUp = MatchInitContent(DefaultSeats());
        // A reconnect carries the full match set-up besides its own fields. A key present in both
        // would take the value from the set-up.
        for (const auto& item : setUp.items()) {
            content[item.key()] = item.value();
        }
        DigestEnvelope("ReconnectAction", ClassicGameplayManager::NAME, content);
        EXPECT_EQ(mManager->GetCurrentStateName(), c.mState);
        EXPECT_EQ(mManager->GetCurrentTurn(), 7);
        EXPECT_TRUE(mManager->GetSkipFirstDrawCard());
        EXPECT_EQ(mManager->GetVeryLastPlayer(), c.mLastPlayerSet ? SeatOf("1003") : nullptr);
        // The state came with the reconnect content, so the manager must not report it back.
        EXPECT_TRUE(SentStates().empty());
    }
}

TEST_F(ClassicGameplayManagerTest, TheTurnCountCheckReadsTheTurnCounterByName) {
    SetUpMatch();
    // The turn count is 1 right after the set-up. One turn end passed through HandleAction raises
    // it to 2, after which the check for 1 must fail.
    EXPECT_NO_THROW(TurnCountCheckCommand(1, mManager).Validate(Instance()));
    EXPECT_THROW(TurnCountCheckCommand(2, mManager).Validate(Instance()), LocalTestFailure);
    Handle(std::make_shared<Actions::PlayerTurnEndAction>("1001", Instance()));
    EXPECT_NO_THROW(TurnCountCheckCommand(2, mManager).Validate(Instance()));
    EXPECT_THROW(TurnCountCheckCommand(1, mManager).Validate(Instance()), LocalTestFailure);
}

TEST_F(ClassicGameplayManagerTest, TheSnapshotNamesTheSwitchAndTheStage) {
    SetUpMatch();
    TurnStart("1002");
    ordered_json snapshot = mManager->ToJsonData();
    // The switch is written as the number 0, not as a JSON false.
    EXPECT_EQ(snapshot["HideCardSwitch"], 0);
    EXPECT_EQ(snapshot["CurrentClassicGameState"], "NormalStage");
    EXPECT_TRUE(snapshot.contains("CurrentTurnCount"));
}

TEST(ClassicGameRuleTest, SeatParametersCarryTheValueComponentIDs) {
    ClassicModePlayerInitParams params = ClassicGameRule::CreateClassicModePlayerInitParams(
        "1007", 2, true, false, 4, 5, 30, 16, PlayerAIProperty{});
    // The component IDs are the player ID with a suffix, so "1007" gives "1007_HP". The numbers
    // passed in all differ, so a swapped argument would show up in the checks below.
    EXPECT_EQ(params.HPID, "1007_HP");
    EXPECT_EQ(params.TPID, "1007_TP");
    EXPECT_EQ(params.VPID, "1007_VP");
    EXPECT_EQ(params.playerIndex, 2);
    EXPECT_TRUE(params.isOwner);
    EXPECT_FALSE(params.isStarter);
    EXPECT_EQ(params.TPStartValue, 4);
    EXPECT_EQ(params.VPStartValue, 5);
    EXPECT_EQ(params.HPStartValue, 30);
    EXPECT_EQ(params.cardDeckSize, 16);
}

} // namespace
