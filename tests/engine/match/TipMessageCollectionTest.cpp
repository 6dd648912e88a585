/*
 * Drives the tip messages of a running classic match and checks what is placed, shown, hidden and
 * remembered. A text goes into one of three pools with a fixed number of slots and also into a
 * history that does not depend on the pools. Most tests step frames by hand, because countdowns
 * advance and cleaned slots disappear in a frame, not in the call that asks for it. Expected texts
 * are made from the same message table the collection reads, so they follow the table's wording.
 * The last test reads the history from a second thread without a lock.
 */
#include "engine/match/TipMessageCollection.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"

namespace {

using namespace ClassicMatchTest;
using namespace GameplayEngine;

// Looks a key up in the message table and fills its placeholders with the arguments, giving the
// text a tip raised with that key should have.
std::string Text(const std::string& key, const QVArgList& args = {}) {
    return QVString::Format(MessageReader::GetMessageEntity(key).mText, args);
}

std::vector<std::string> TextsOf(const std::vector<TipMessage*>& slots) {
    std::vector<std::string> texts;
    for (const TipMessage* slot : slots) {
        texts.push_back(slot->mTipMessage);
    }
    return texts;
}

// Starts every test from a set-up match with no tips showing. Seat 1001 is the owner, from whose
// side the "YOUR" texts are worded; 1002 and 1003 are two other players.
class TipMessageCollectionTest : public ClassicMatchFixture {
protected:
    void SetUp() override {
        ClassicMatchFixture::SetUp();
        SetUpMatch();
        mTips = Instance()->GetTipMessageCollection();
        ASSERT_NE(mTips, nullptr);
        // Setting up the match may itself place tips. CleanAll only prepares slots for hiding, so
        // the frame after it is needed before the pools are really empty.
        mTips->CleanAll();
        mHeadless->StepFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            mHeadless->StepFrame();
        }
    }
    std::vector<std::string> Shown(TipMessagePool* pool) { return TextsOf(pool->GetNonEmptyMessages(false)); }
    const PlayerBase* Owner() { return SeatOf("1001"); }
    const PlayerBase* Other() { return SeatOf("1002"); }
    const PlayerBase* Third() { return SeatOf("1003"); }

    TipMessageCollection* mTips = nullptr;
};

// Checks the number of slots through their registered IDs: three normal, one phase, two
// unrepeatable, each numbered from 0. Normal_3 would be a fourth normal slot, so its lookup must
// give null.
TEST_F(TipMessageCollectionTest, ThePoolsHaveTheirSlotsUnderTheirIDs) {
    KeyDictHandler* registry = Instance()->GetKeyDictHandler();
    for (const char* id : {"TipMessagePool_Normal", "TipMessagePool_Phase", "TipMessagePool_Unrepeatable",
                           "TipMessage_Normal_0", "TipMessage_Normal_1", "TipMessage_Normal_2",
                           "TipMessage_Phase_0", "TipMessage_Unrepeatable_0", "TipMessage_Unrepeatable_1"}) {
        EXPECT_NE(registry->GetRegisteredComponent(id, true), nullptr) << id;
    }
    EXPECT_EQ(registry->GetRegisteredComponent("TipMessage_Normal_3", true), nullptr);
    EXPECT_FALSE(mTips->GetPhasePool()->mTipMessageList[0]->mCountDown);
    EXPECT_TRUE(mTips->GetNormalPool()->mTipMessageList[0]->mCountDown);
}

TEST_F(TipMessageCollectionTest, AFourthNormalTipReplacesTheOldest) {
    PalaceTest::LogLines lines;
    for (const char* text : {"first", "second", "third"}) {
        mTips->InsertMessage(MessageType::NORMAL, text);
        // A frame between the inserts gives the three tips different remaining times, so that
        // there is one clearly oldest tip for the fourth to replace.
        Frames(1);
    }
    mTips->InsertMessage(MessageType::NORMAL, "fourth");
    std::vector<std::string> shown = Shown(mTips->GetNormalPool());
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "first"), 0);
    EXPECT_EQ(shown.front(), "fourth") << "the newest text comes first";
    // Replacing a tip ends the old one properly, with its closing log line, and does not just
    // overwrite its text.
    EXPECT_TRUE(lines.Has({"Message[End]: first"}));
}

TEST_F(TipMessageCollectionTest, ANormalTipCountsDownItsShowTime) {
    mTips->InsertMessage(MessageType::NORMAL, "timed");
    TipMessage* slot = mTips->GetNormalPool()->GetNonEmptyMessages(false).at(0);
    EXPECT_EQ(slot->mShowTicks, QVSettings::TIP_MSG_DEFAULT_SHOWTIME.load());
    // With a show time of T, the counter reaches 0 after T frames and the tip is still visible; it
    // is hidden in frame T + 1. Code that depends on the show time has to allow for that extra
    // frame.
    Frames(QVSettings::TIP_MSG_DEFAULT_SHOWTIME.load());
    EXPECT_TRUE(slot->mShow);
    EXPECT_EQ(slot->mShowTicks, 0);
    Frames(1);
    EXPECT_FALSE(slot->mShow);
    EXPECT_EQ(slot->mTipMessage, "timed") << "a hidden slot keeps its text";
}

// A phase tip stays shown without taking part in the update loop (an engine whose loop holds nothing
// else may wait for work meanwhile); a clean brings it back for the pass that hides it.
TEST_F(TipMessageCollectionTest, APhaseTipStaysUntilItsPoolIsCleaned) {
    mTips->InsertMessage(MessageType::PHASE, "phase one");
    Frames(400);
    EXPECT_EQ(Shown(mTips->GetPhasePool()), std::vector<std::string>{"phase one"});
    EXPECT_FALSE(Instance()->GetKeyDictHandler()->IsInUpdateLoopComponentDict("TipMessage_Phase_0"));
    // The phase pool has a single slot, so a second phase tip takes the place of the first at
    // once, without a clean or a frame in between.
    mTips->InsertMessage(MessageType::PHASE, "phase two");
    EXPECT_EQ(Shown(mTips->GetPhasePool()), std::vector<std::string>{"phase two"});
    mTips->Clean(MessageType::PHASE);
    EXPECT_EQ(Shown(mTips->GetPhasePool()), std::vector<std::string>{"phase two"})
        << "a clean hides nothing by itself";
    Frames(1);
    EXPECT_TRUE(Shown(mTips->GetPhasePool()).empty());
}

// Hiding happens one frame after the clean, so a tip inserted between the two is at risk of being
// hidden with the old ones. Only the two tips present at the time of the clean may go.
TEST_F(TipMessageCollectionTest, ATipPlacedRightAfterACleanSurvivesIt) {
    mTips->InsertMessage(MessageType::NORMAL, "old one");
    mTips->InsertMessage(MessageType::NORMAL, "old two");
    Frames(1);
    mTips->Clean(MessageType::NORMAL);
    mTips->InsertMessage(MessageType::NORMAL, "fresh");
    Frames(1);
    EXPECT_EQ(Shown(mTips->GetNormalPool()), std::vector<std::string>{"fresh"});
}

TEST_F(TipMessageCollectionTest, TheDisplayListPutsUnrepeatableFirstThenPhaseAndNormalInTurn) {
    mTips->InsertMessage(MessageType::NORMAL, "n1");
    // Separates n1 and n2 by a frame, so they differ in age and "n2" has to come before "n1"
    // below.
    Frames(1);
    mTips->InsertMessage(MessageType::NORMAL, "n2");
    mTips->InsertMessage(MessageType::PHASE, "p");
    mTips->InsertMessage(MessageType::UNREPEATABLE, "u");
    // The limit cuts from the end of the order: 2 keeps "u" and "p" and drops both normal tips,
    // while 10 is more than the four tips there are and returns just those four.
    EXPECT_EQ(TextsOf(mTips->GetDisplayMessages(2)), (std::vector<std::string>{"u", "p"}));
    EXPECT_EQ(TextsOf(mTips->GetDisplayMessages(10)), (std::vector<std::string>{"u", "p", "n2", "n1"}));
}

TEST_F(TipMessageCollectionTest, TheHistoryKeepsEveryTextNewestFirstEvenOfAnInvalidType) {
    PalaceTest::LogLines lines;
    // Four texts are one more than the normal pool can hold, so "a" has lost its slot by the end,
    // yet the history must still have it.
    for (const char* text : {"a", "b", "c", "d"}) {
        mTips->InsertMessage(MessageType::NORMAL, text);
    }
    // Type 7 matches no pool. The text is logged as invalid and kept in the history, but it
    // reaches no slot, which the display check below confirms.
    mTips->InsertMessage(static_cast<MessageType>(7), "odd");
    EXPECT_TRUE(lines.Has({"Invalid message type in CSV: 7"}));
    // Asking for 18 when five were added returns five, without padding. Asking for 2 returns the
    // newest two.
    EXPECT_EQ(mTips->GetHistoryMessages(18), (std::vector<std::string>{"odd", "d", "c", "b", "a"}));
    EXPECT_EQ(mTips->GetHistoryMessages(2), (std::vector<std::string>{"odd", "d"}));
    for (const std::string& shown : TextsOf(mTips->GetDisplayMessages(10))) {
        EXPECT_NE(shown, "odd");
    }
    EXPECT_EQ(mTips->GetMessageByType(static_cast<MessageType>(7)), nullptr);
}

// Uses the overload that takes a key and arguments, where the caller names no pool. The three keys
// land in the phase, unrepeatable and normal pools; the last is not in the table, so it falls back
// to normal with "Invalid_" in front of its name.
TEST_F(TipMessageCollectionTest, AKeyTakesItsPoolFromTheTableAndAMissingKeyShowsItsName) {
    mTips->InsertMessage("STRING_STARTER_PREPARE", {});
    EXPECT_EQ(Shown(mTips->GetPhasePool()), std::vector<std::string>{Text("STRING_STARTER_PREPARE")});
    mTips->InsertMessage("STRING_YOUR_REVIVED", {"KingCard, "});
    EXPECT_EQ(Shown(mTips->GetUnrepeatablePool()),
              std::vector<std::string>{Text("STRING_YOUR_REVIVED", {"KingCard, "})});
    mTips->InsertMessage("STRING_NO_SUCH_KEY", {});
    EXPECT_EQ(Shown(mTips->GetNormalPool()), std::vector<std::string>{"Invalid_STRING_NO_SUCH_KEY"});
}

// Each operation raises its key with its arguments in placeholder order; the text placed is the key's
// text formatted with exactly those arguments.
TEST_F(TipMessageCollectionTest, OperationsRaiseTheirKeysWithTheirArguments) {
    // Card and category names are turned into display names by the collection's own helpers, so
    // the expected arguments agree with whatever names the tables hold.
    const std::string king = TipMessageCollection::CardName("KingCard");
    const std::string maid = TipMessageCollection::CardName("MaidCard");
    const std::string royal = TipMessageCollection::CategoryDisplayName(CategoryName::RoyalCat);
    struct Case {
        const char* mName;
        // Takes the collection as a parameter; lambdas that also need a seat capture the fixture
        // by reference and run while the test is still active.
        std::function<void(TipMessageCollection&)> mCall;
        std::string mKey;
        QVArgList mArgs;
    };
    // The order of a call's parameters often differs from the order of the placeholders.
    // OnProtectSkillResult(Third(), Other(), "KingCard", 2, 3) gives {"1002", king, "1003", 2, 3}:
    // the second player comes first. The key depends on where Owner() stands, as first player,
    // second or neither. For the present-card tips a count of 7 selects the combo text even when
    // the forced flag is true, while 9999 leaves the choice to the flag.
    const std::vector<Case> cases = {
        {"reveal", [](auto& t) { t.OnRevealAllCard(); }, "STRING_REVEAL_STAGE", {}},
        {"match init starter", [](auto& t) { t.OnMatchInit(true); }, "STRING_MATCH_INIT_2", {}},
        {"match init", [](auto& t) { t.OnMatchInit(false); }, "STRING_MATCH_INIT_1", {}},
        {"turn start", [&](auto& t) { t.OnPlayerTurnStart(Other()); }, "STRING_PLAYER_TURN_START", {"1002"}},
        {"trade process",
         [&](auto& t) { t.OnPlayerTradeProcess(Other(), Third()); },
         "STRING_PLAYER_TRADECARD_PROCESS",
         {"1002", "1003"}},
        {"present forced",
         [](auto& t) { t.OnYourPresentCardStart(true, 9999); },
         "STRING_YOUR_FORCE_PRESENT_CARD_START",
         {}},
        {"present",
         [](auto& t) { t.OnYourPresentCardStart(false, 9999); },
         "STRING_YOUR_PRESENT_CARD_START",
         {}},
        {"present combo",
         [](auto& t) { t.OnYourPresentCardStart(true, 7); },
         "STRING_YOUR_PRESENT_CARD_COMBO",
         {7}},
        {"own countdown",
         [](auto& t) { t.OnCountdownTurnStart(""); },
         "STRING_YOUR_COUNTDOWN_TURN_START",
         {}},
        {"countdown",
         [](auto& t) { t.OnCountdownTurnStart("1003"); },
         "STRING_PLAYER_COUNTDOWN_TURN_START",
         {"1003"}},
        {"target failed",
         [&](auto& t) { t.OnSkillTargetCardResult(0, Other(), CategoryName::RoyalCat, "KingCard", "Sk"); },
         "STRING_SKILL_TARGET_CARD_RESULT_FAILED_NO_CARD",
         {"1002", royal, "Sk"}},
        {"target success",
         [&](auto& t) { t.OnSkillTargetCardResult(1, Other(), CategoryName::RoyalCat, "KingCard", "Sk"); },
         "STRING_SKILL_TARGET_CARD_RESULT_SUCCESS",
         {"1002", king, "Sk"}},
        {"protect targeted",
         [&](auto& t) { t.OnProtectSkillResult(Owner(), Other(), "KingCard", 2, 3); },
         "STRING_SKILL_PROTECT_YOUR_TARGETED",
         {"1002", king, 2, 3}},
        {"protect source",
         [&](auto& t) { t.OnProtectSkillResult(Other(), Owner(), "KingCard", 2, 3); },
         "STRING_SKILL_PROTECT_YOUR_SOURCE",
         {king, "1002", 2, 3}},
        {"protect generic",
         [&](auto& t) { t.OnProtectSkillResult(Third(), Other(), "KingCard", 2, 3); },
         "STRING_SKILL_PROTECT_GENERIC",
         {"1002", king, "1003", 2, 3}},
        {"shame source",
         [&](auto& t) { t.OnShameSkillResult(Other(), Owner(), "MaidCard", 1, 4); },
         "STRING_SKILL_SHAME_YOUR_SOURCE",
         {maid, "1002", 4}},
        {"shame generic",
         [&](auto& t) { t.OnShameSkillResult(Owner(), Other(), "MaidCard", 1, 4); },
         "STRING_SKILL_SHAME_GENERIC",
         {"1002", maid, "1001", 1, 4}},
        {"behead targeted ok",
         [&](auto& t) { t.OnSkillBeheadYourTargeted(true, Other(), "KingCard", 5); },
         "STRING_SKILL_BEHEAD_YOUR_TARGETED_SUCCESS",
         {"1002", king, 5}},
        {"behead targeted failed",
         [&](auto& t) { t.OnSkillBeheadYourTargeted(false, Other(), "KingCard", 5); },
         "STRING_SKILL_BEHEAD_YOUR_TARGETED_FAILED",
         {"1002", 5}},
        {"behead own",
         [&](auto& t) { t.OnSkillBeheadResult(false, Owner(), Other(), "KingCard", 5); },
         "STRING_SKILL_BEHEAD_YOUR_RESULT_FAILED",
         {"1002", 5}},
        {"behead other",
         [&](auto& t) { t.OnSkillBeheadResult(true, Other(), Third(), "KingCard", 5); },
         "STRING_SKILL_BEHEAD_RESULT_SUCCESS",
         {"1002", "1003", 5}},
        {"rob own",
         [&](auto& t) { t.OnSkillRobResult(Owner(), Other(), 2, -2); },
         "STRING_SKILL_ROB_YOUR_RESULT",
         {2, "1002", -2}},
        {"rob other",
         [&](auto& t) { t.OnSkillRobResult(Other(), Third(), 2, -2); },
         "STRING_SKILL_ROB_RESULT",
         {"1002", 2, "1003", -2}},
        {"strong slut own",
         [&](auto& t) { t.OnSkillSlutResult(Owner(), Other(), 1, -1, true); },
         "STRING_SKILL_STRONGSLUT_YOUR_RESULT",
         {1, "1002", -1}},
        {"slut other",
         [&](auto& t) { t.OnSkillSlutResult(Other(), Third(), 1, -1, false); },
         "STRING_SKILL_SLUT_RESULT",
         {"1002", 1, "1003", -1}},
        {"slut no target others",
         [&](auto& t) { t.OnSkillSlutNoTargetOthers(Other(), true); },
         "STRING_SKILL_STRONGSLUT_NO_TARGET_OTHERS",
         {"1002"}},
        {"strong informer",
         [&](auto& t) { t.OnSkillStrongInformerStart(Third()); },
         "STRING_SKILL_STRONG_INFORMER_PLAYER_START",
         {"1003"}},
        {"reveal dialog own",
         [&](auto& t) { t.OnRevealSkillDialogActivate(Owner(), 2); },
         "STRING_SKILL_YOUR_REVEAL_DIALOG",
         {2}},
        {"reveal dialog",
         [&](auto& t) { t.OnRevealSkillDialogActivate(Other(), 2); },
         "STRING_SKILL_REVEAL_DIALOG",
         {"1002", 2}},
        {"graveyard",
         [](auto& t) { t.OnAddCardtoGraveyard("GameplayEngine.Cards.KingCard"); },
         "STRING_CARD_ADD_TO_GRAVEYARD",
         {king}},
        {"revived",
         [](auto& t) {
             // Every name is followed by ", ", the last one included, so two cards give "king,
             // maid, " with their display names. The expected argument keeps that trailing
             // separator.
             t.OnYourRevived({"KingCard", "MaidCard"});
         },
         "STRING_YOUR_REVIVED",
         {king + ", " + maid + ", "}},
        {"player revived",
         [&](auto& t) { t.OnPlayerRevived(Other(), {"MaidCard"}); },
         "STRING_PLAYER_REVIVED",
         {"1002", maid + ", "}},
        {"seize own",
         [&](auto& t) { t.OnSeizePower(Owner(), 6); },
         "STRING_PLAYER_SEIZE_POWER_REWARD_OWNER",
         {6}},
        {"seize other",
         [&](auto& t) { t.OnSeizePower(Other(), 6); },
         "STRING_PLAYER_SEIZE_POWER_REWARD_OTHER",
         {"1002", 6}},
        {"partner win", [&](auto& t) { t.OnPartnerWin(Third()); }, "STRING_YOUR_PARTNER_WIN", {"1003"}},
        {"another present",
         [](auto& t) { t.OnYourPresentAnotherCardStart(3); },
         "STRING_YOUR_PRESENT_ANOTHER_CARD_START",
         {3}},
        {"skip",
         [](auto& t) { t.OnSkillSkippedWithConditionUnmatch("KingCard", "Sk"); },
         "STRING_SKILL_SKIP_NO_CONDITION",
         {king, "Sk"}},
        {"pile remove",
         [](auto& t) { t.OnVSPileCardRemoveResult("KingCard", "Sk", "Court", "A, B"); },
         "STRING_SKILL_VS_PILE_CARD_REMOVE_PROCESS",
         {king, "Sk", "Court", "A, B"}},
        {"pile remove no effect",
         [](auto& t) { t.OnVSPileCardRemoveResult("KingCard", "Sk", "Court", ""); },
         "STRING_SKILL_VS_PILE_CARD_REMOVE_NO_EFFECT",
         {king, "Sk", "Court"}},
        {"pile remove no pile",
         [](auto& t) { t.OnVSPileCardRemoveResult("KingCard", "Sk", "", ""); },
         "STRING_SKILL_VS_PILE_CARD_REMOVE_NO_EFFECT_NO_PILE",
         {king, "Sk"}},
        {"scapegoat hidden",
         [](auto& t) { t.OnVSScapegoatSkillStart("KingCard", nullptr); },
         "STRING_SKILL_VS_SCAPEGOAT",
         {king, Text("STRING_HANDCARD")}},
        {"behead start owner",
         [](auto& t) { t.OnVSBeheadSkillStart("KingCard", true); },
         "STRING_SKILL_VS_BEHEAD_START_OWNER",
         {king}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        c.mCall(*mTips);
        // Reads the newest history entry, not a pool, so the check works whichever pool the key
        // belongs to and needs no clean between cases.
        const auto history = mTips->GetHistoryMessages(1);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0], Text(c.mKey, c.mArgs)) << c.mKey;
    }
}

// The hidden card is recognised both by its full class name and by the short one. The whole
// history is checked, which relies on SetUp having left it empty.
TEST_F(TipMessageCollectionTest, AHiddenCardGoingToTheGraveyardRaisesNoTip) {
    mTips->OnAddCardtoGraveyard("GameplayEngine.Cards.DefaultCard");
    mTips->OnAddCardtoGraveyard("DefaultCard");
    EXPECT_TRUE(mTips->GetHistoryMessages(18).empty());
}

TEST_F(TipMessageCollectionTest, APoolCheckFindsATextInAnySlot) {
    mTips->InsertMessage("STRING_PLAYER_TURN_START", {"1002"});
    mTips->InsertMessage("STRING_PLAYER_TURN_END", {"1003"});
    // "mTipMessage" holds a key, not a finished text, and "Str0" fills its first placeholder. The
    // turn-start tip was followed by another in the same pool, so the check has to look beyond the
    // newest slot.
    ordered_json expected = ordered_json::object();
    expected["mTipMessage"] = "STRING_PLAYER_TURN_START";
    expected["Str0"] = "1002";
    EXPECT_NO_THROW(mTips->GetNormalPool()->ValidateAttributes(expected));
    expected["Str0"] = "1009";
    // The exception is caught by hand because its exact text is compared; FAIL covers the case
    // where nothing is thrown.
    try {
        mTips->GetNormalPool()->ValidateAttributes(expected);
        FAIL() << "no slot holds the text";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "TipMessage Pool Validation fail!");
    }
}

// The slot holds a raw text while the expectation names a key. The message must therefore show the
// table's text for that key, beside the slot's ID and its actual text.
TEST_F(TipMessageCollectionTest, ASlotCheckNamesTheMismatch) {
    mTips->InsertMessage(MessageType::PHASE, "something else");
    TipMessage* slot = mTips->GetPhasePool()->mTipMessageList[0];
    ordered_json expected = ordered_json::object();
    expected["mTipMessage"] = "STRING_STARTER_PREPARE";
    try {
        slot->ValidateAttributes(expected);
        FAIL() << "the check must fail";
    } catch (const std::exception& failure) {
        EXPECT_EQ(std::string(failure.what()), "Error on TipMessage_Phase_0 mismatched message! Expected " +
                                                   Text("STRING_STARTER_PREPARE") +
                                                   ", Actual something else");
    }
}

} // namespace

namespace {

// The table's tip panel copies the history on the main thread, without the engine-state lock, while the
// engine thread keeps adding tips: every copy must be a whole, newest-first run of what was added.
using TipMessageHistoryConcurrency = TipMessageCollectionTest;

TEST_F(TipMessageHistoryConcurrency, AHistoryReadWhileTipsAreAddedIsAWholeCopy) {
    constexpr int TIPS = 3000;
    std::atomic<bool> done{false};
    std::vector<std::string> broken;
    // Loops until the inserts are done, comparing neighbours in each copy. The history may hold
    // nothing but "tip N" texts here, since std::stoi throws on anything that is not a number.
    std::jthread reader = QVThread::ThreadSafeCreate([&] {
        while (!done.load()) {
            const std::vector<std::string> copy = mTips->GetHistoryMessages(8);
            // Written as i + 1 < size, because size() - 1 would wrap around to a huge number on an
            // empty copy, which the reader can get before the first insert.
            for (std::size_t i = 0; i + 1 < copy.size(); ++i) {
                // "tip N" is followed by "tip N-1".
                if (std::stoi(copy[i].substr(4)) != std::stoi(copy[i + 1].substr(4)) + 1) {
                    // Only the reader writes this vector, and the test looks at it after join, so
                    // it needs no lock of its own.
                    broken = copy;
                    return;
                }
            }
        }
    });
    for (int i = 0; i < TIPS; ++i) {
        // The lock is taken anew for each insert, as the writing side is expected to hold it. The
        // reader does not take it, so reads can fall in the middle of an insert.
        EngineStateGuard lock(mHeadless->GetEngineStateLock());
        mTips->InsertMessage(MessageType::NORMAL, "tip " + std::to_string(i));
    }
    // Must come before join: the reader leaves its loop only on this flag or on a broken copy.
    done.store(true);
    reader.join();
    // front() is evaluated only when the expectation fails, and then the vector has at least one
    // element.
    EXPECT_TRUE(broken.empty()) << "a torn copy starting with " << broken.front();
    EXPECT_EQ(mTips->GetHistoryMessages(1), std::vector<std::string>{"tip " + std::to_string(TIPS - 1)});
}

} // namespace
