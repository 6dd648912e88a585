/*
 * Checks how a card changes its own state, which changes mark it for a render update, and how
 * selection, discard and move requests travel. A request such as OnSelected(true) or OnDiscarded
 * only puts actions into the instance's client and server queues; the card changes once the client
 * action is handed to the registry, which finds the card by the action's target ID. Two recording
 * seats, 1001 for this client's own player and 1002 for the other, show what reaches a card's
 * owner. A derived fixture adds a match manager, an info provider and a running turn for behaviour
 * that depends on seats and phases. Taking a queue empties it, so the tests drain leftovers before
 * they count actions.
 */
#include "engine/cards/CardBase.h"

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/HighlightAction.h"
#include "engine/cards/DefaultCard.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/match/DiscardedCardSet.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "tests/engine/cards/CardTestSupport.h"
#include "tests/support/RecordingOwnerSeat.h"

namespace CardTest {
namespace {

using PalaceTest::RecordingOwnerSeat;

// Gives the tests two seats to own cards. The last Create argument is what sets 1001 apart as this
// client's own seat, and selectability, moves and highlights are expected to differ between the
// two.
class CardBaseTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        mOwnerSeat = KeyDictHandler::Create<RecordingOwnerSeat>("1001", &mInstance, 0, true);
        mOtherSeat = KeyDictHandler::Create<RecordingOwnerSeat>("1002", &mInstance, 1, false);
        ASSERT_NE(mOwnerSeat, nullptr);
        ASSERT_NE(mOtherSeat, nullptr);
        // Whatever the set-up queued is dropped here, so that a later size check such as "one
        // action sent" counts the test's own requests alone.
        mInstance.TakeClientActions();
        mInstance.TakeServerActions();
    }

    // Digests every action this thread queued locally, as the engine thread would.
    void DigestClientActions() {
        // The queue is taken once, before the first action is handled. Actions raised by the
        // handling itself therefore stay queued for the next take.
        for (const auto& action : mInstance.TakeClientActions()) {
            mInstance.Registry().HandleAction(action->mTargetID, action);
        }
    }

    // Looks the card up by property ID among the components waiting for a render update; it reads
    // the marks without clearing them.
    bool IsMarked(const CardBase* card) {
        return mInstance.Registry().IsInRenderUpdateComponentDict(card->GetPropertyID());
    }
    // Extracting the list empties it; the returned components are of no interest here.
    void ClearMarks() { mInstance.Registry().ExtractRenderUpdateComponentList(); }

    // Plain pointers to the components created in SetUp; the fixture does not delete them itself.
    RecordingOwnerSeat* mOwnerSeat = nullptr;
    RecordingOwnerSeat* mOtherSeat = nullptr;
};

// A card without an owner is treated like one of the other seat: not selectable. The remaining
// checks pin the values a new card starts with, which later tests build on.
TEST_F(CardBaseTest, OnlyACardOfTheOwnerSeatStartsSelectable) {
    CardBase* own = MakeCard("KingCard", 1, mOwnerSeat);
    CardBase* other = MakeCard("KingCard", 2, mOtherSeat);
    CardBase* none = MakeCard("KingCard", 3);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->GetIsSelectable());
    EXPECT_FALSE(other->GetIsSelectable());
    EXPECT_FALSE(none->GetIsSelectable());

    EXPECT_EQ(own->GetCardOwner(), mOwnerSeat);
    EXPECT_EQ(own->GetOwner(), static_cast<IPlayerBase*>(mOwnerSeat));
    EXPECT_EQ(own->GetPresentStatus(), CardBase::PresentStatus::PresentWithSkill);
    EXPECT_FALSE(own->GetIsDiscardable());
    EXPECT_FALSE(own->GetDoDiscard());
    EXPECT_FALSE(own->GetSelected());
    EXPECT_EQ(mInstance.Registry().GetComponent<CardBase>("Card_1"), own);
    EXPECT_EQ(own->GetDebugStr(), "KingCard 1 Card_1");
}

// One row of the table below: a change applied to a fresh card, and whether the card must be
// marked afterwards.
struct MarkCase {
    const char* mName;
    std::function<void(CardBase&, CardBaseTest*)> mChange;
    bool mMarks;
};

// Three rules show in the table. Selectable, discardable, the owner, a state reset and a shown
// result mark the card even when nothing differs. Present status, HP, LP, the record and the
// discard flag are compared first and mark on a real change. The hidden flag and clearing dynamic
// states leave no mark. SetCardHP takes a total, not an add-on: the king's total is 10, so 10
// changes nothing, while 11 does.
TEST_F(CardBaseTest, ChangesMarkTheCardForARenderUpdateByTheirOwnRule) {
    RecordingPile pile("Pile");
    const std::vector<MarkCase> cases = {
        {"hidden flag", [](CardBase& c, CardBaseTest*) { c.SetIsHidden(true); }, false},
        {"selectable set to its value",
         [](CardBase& c, CardBaseTest*) { c.SetIsSelectable(c.GetIsSelectable()); }, true},
        {"discardable set to its value", [](CardBase& c, CardBaseTest*) { c.SetIsDiscardable(false); }, true},
        {"present status unchanged",
         [](CardBase& c, CardBaseTest*) { c.SetPresentStatus(CardBase::PresentStatus::PresentWithSkill); },
         false},
        {"present status changed",
         [](CardBase& c, CardBaseTest*) { c.SetPresentStatus(CardBase::PresentStatus::CannotPresent); },
         true},
        {"owner set", [](CardBase& c, CardBaseTest*) { c.SetCardOwner(c.GetCardOwner()); }, true},
        {"HP add-on of 0", [](CardBase& c, CardBaseTest*) { c.AddCardHP(0); }, false},
        {"HP add-on", [](CardBase& c, CardBaseTest*) { c.AddCardHP(2); }, true},
        {"LP add-on of 0", [](CardBase& c, CardBaseTest*) { c.AddCardLP(0); }, false},
        {"HP set to the total", [](CardBase& c, CardBaseTest*) { c.SetCardHP(10); }, false},
        {"HP set to another total", [](CardBase& c, CardBaseTest*) { c.SetCardHP(11); }, true},
        {"LP set to the total", [](CardBase& c, CardBaseTest*) { c.SetCardLP(0); }, false},
        {"state added",
         [](CardBase& c, CardBaseTest*) {
             c.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 0);
         },
         true},
        {"state reset with none",
         [](CardBase& c, CardBaseTest*) { c.ResetCardState(CardStateResetPoint::YourTurnEnd); }, true},
        {"dynamic states cleared", [](CardBase& c, CardBaseTest*) { c.ClearDynamicStates(); }, false},
        {"record set to itself", [](CardBase& c, CardBaseTest*) { c.SetCardInfo(c.GetCardBaseInfo()); },
         false},
        {"record replaced",
         [](CardBase& c, CardBaseTest*) { c.SetCardInfo(ClassicCardInfoReader::GetCardInfo("MaidCard", 1)); },
         true},
        {"result shown", [](CardBase& c, CardBaseTest*) { c.ShowResult({}); }, true},
        {"discard flag unchanged", [](CardBase& c, CardBaseTest*) { c.SetDoDiscard(false); }, false},
        {"discard flag set", [](CardBase& c, CardBaseTest*) { c.SetDoDiscard(true); }, true},
    };
    // The index goes into the property ID, so it has to rise with each card; a fresh card per row
    // also keeps one row's change out of the next.
    int index = 10;
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CardBase* card = MakeCard("KingCard", index++, mOwnerSeat);
        // Making a card with an owner can mark it already; without this call a row that expects no
        // mark could fail for the wrong reason.
        ClearMarks();
        c.mChange(*card, this);
        EXPECT_EQ(IsMarked(card), c.mMarks);
    }
    // Entering a pile is checked apart from the table, because the table's changes capture nothing
    // and this one needs the local pile.
    CardBase* moved = MakeCard("KingCard", index++, mOwnerSeat);
    ClearMarks();
    moved->AddToNewPile(&pile);
    EXPECT_TRUE(IsMarked(moved)) << "a pile entered";
}

// Passing false to OnSelected applies the selection at once, with no action to digest. The change
// of owner must then drop it, or the new owner would start with a card already selected.
TEST_F(CardBaseTest, TheDiscardFlagSetsTheHighlightAndANewOwnerClearsTheSelection) {
    CardBase* card = MakeCard("KingCard", 1, mOwnerSeat);
    card->SetDoDiscard(true);
    EXPECT_TRUE(card->GetIsHighlighted());
    card->OnSelected(false);
    EXPECT_TRUE(card->GetSelected());
    card->SetCardOwner(mOtherSeat);
    EXPECT_FALSE(card->GetSelected());
    EXPECT_EQ(card->GetCardOwner(), mOtherSeat);
}

// With true, the call queues one action for the server and one for this client. The flag follows
// the local action, so it keeps its old value between request and digestion, for selecting and
// unselecting alike.
TEST_F(CardBaseTest, ASelectionRequestChangesNothingUntilItsActionIsDigested) {
    CardBase* card = MakeCard("KingCard", 1, mOwnerSeat);
    card->OnSelected(true);
    EXPECT_FALSE(card->GetSelected());
    const auto sent = mInstance.TakeServerActions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front()->GetClassName(), "CardSelected");
    EXPECT_EQ(sent.front()->mTargetID, "Card_1");

    // The capture has to exist before the digestion, since that is when the line is logged.
    PalaceTest::LogLineCapture lines;
    DigestClientActions();
    EXPECT_TRUE(card->GetSelected());
    EXPECT_TRUE(lines.Has("KingCard Card_1 is selected."));

    card->OnUnSelected(true);
    EXPECT_TRUE(card->GetSelected());
    // Taking the server's copy here also empties that queue; the digestion below works on the
    // client queue alone.
    ASSERT_EQ(mInstance.TakeServerActions().size(), 1u);
    DigestClientActions();
    EXPECT_FALSE(card->GetSelected());
    EXPECT_TRUE(lines.Has("KingCard Card_1 is unselected."));
}

// Three cards go through the choice of record and flag. With a null record the card's own one is
// used, a given record replaces it, and a hidden card sends neither. The internal flag also
// decides whether the server gets a copy.
TEST_F(CardBaseTest, ADiscardRequestCarriesTheRecordUnlessHiddenAndIsSentUnlessInternal) {
    CardBase* plain = MakeCard("KingCard", 1, mOwnerSeat);
    plain->OnDiscarded(false, nullptr);
    auto local = mInstance.TakeClientActions();
    auto sent = mInstance.TakeServerActions();
    ASSERT_EQ(local.size(), 1u);
    ASSERT_EQ(sent.size(), 1u);
    auto* discard = dynamic_cast<Actions::CardDiscardAction*>(sent.front().get());
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->mCardInfo, plain->GetCardBaseInfo());
    EXPECT_FALSE(discard->mIsInternalOnly);
    EXPECT_EQ(discard->ToJsonData()["Content"].dump(), R"({"CardType":"KingCard","Level":1})");

    // An internal discard with a record passed in: the action stays in the client queue and
    // carries the maid's record instead of the king's.
    CardBase* internal = MakeCard("KingCard", 2, mOwnerSeat);
    const ClassicCardBaseInfo* maid = ClassicCardInfoReader::GetCardInfo("MaidCard", 1);
    internal->OnDiscarded(true, maid);
    local = mInstance.TakeClientActions();
    EXPECT_TRUE(mInstance.TakeServerActions().empty());
    ASSERT_EQ(local.size(), 1u);
    discard = dynamic_cast<Actions::CardDiscardAction*>(local.front().get());
    EXPECT_EQ(discard->mCardInfo, maid);
    EXPECT_TRUE(discard->mIsInternalOnly);

    // The arguments are the same as for the internal card above, so the missing record and the
    // cleared flag come from the hidden state alone.
    CardBase* hidden = MakeCard("KingCard", 3, mOwnerSeat);
    hidden->SetIsHidden(true);
    hidden->OnDiscarded(true, maid);
    local = mInstance.TakeClientActions();
    ASSERT_EQ(local.size(), 1u);
    discard = dynamic_cast<Actions::CardDiscardAction*>(local.front().get());
    EXPECT_EQ(discard->mCardInfo, nullptr);
    EXPECT_FALSE(discard->mIsInternalOnly) << "a hidden discard carries neither record nor flag";
}

// The guard looks at the discard flag, which is set by digestion and not by the request. The first
// action must therefore be digested before the second request can be refused.
TEST_F(CardBaseTest, ACardIsDiscardedOnlyOnce) {
    CardBase* card = MakeCard("KingCard", 1, mOwnerSeat);
    card->OnDiscarded(false, nullptr);
    // Drops the first request's server action; otherwise the empty check at the end would find it
    // and not tell whether the refused request had queued something.
    mInstance.TakeServerActions();
    DigestClientActions();
    EXPECT_TRUE(card->GetDoDiscard());
    EXPECT_EQ(FailureOf([&] { card->OnDiscarded(false, nullptr); }),
              "Card_1 - KingCard cannot be discarded, mDoDiscard: True");
    // The refusal must come before anything is queued, for this client as well as for the server.
    EXPECT_TRUE(mInstance.TakeClientActions().empty());
    EXPECT_TRUE(mInstance.TakeServerActions().empty());
}

// Digestion sets the flag and the highlight and then shows up at the owner seat, with the internal
// flag passed through unchanged.
TEST_F(CardBaseTest, ADigestedDiscardTellsTheOwnerWithTheInternalFlag) {
    CardBase* card = MakeCard("QueenCard", 1, mOwnerSeat);
    card->OnDiscarded(true, nullptr);
    DigestClientActions();
    EXPECT_TRUE(card->GetDoDiscard());
    EXPECT_TRUE(card->GetIsHighlighted());
    ASSERT_EQ(mOwnerSeat->mDiscarded.size(), 1u);
    EXPECT_EQ(mOwnerSeat->mDiscarded.front().mCard, card);
    EXPECT_TRUE(mOwnerSeat->mDiscarded.front().mInternalOnly);

    // Without an owner the card is still flagged, and no seat is told: the count stays at 1 from
    // the first card. OnDiscardedInternal is called directly, which skips the queue.
    CardBase* noOwner = MakeCard("QueenCard", 2);
    noOwner->OnDiscardedInternal(false, nullptr);
    EXPECT_TRUE(noOwner->GetDoDiscard());
    EXPECT_EQ(mOwnerSeat->mDiscarded.size(), 1u);
}

// The face-down card takes over the queen's type and level, yet the registry still holds the same
// DefaultCard object under Card_5. Pointers to the card thus stay valid after the reveal.
TEST_F(CardBaseTest, AFaceDownCardDiscardedWithARecordShowsItAndStaysFaceDown) {
    CardBase* faceDown = MakeCard("DefaultCard", 5, mOtherSeat);
    ASSERT_NE(dynamic_cast<DefaultCard*>(faceDown), nullptr);
    const ClassicCardBaseInfo* queen = ClassicCardInfoReader::GetCardInfo("QueenCard", 2);
    faceDown->OnDiscardedInternal(false, queen);
    EXPECT_EQ(faceDown->GetRealType(), "QueenCard");
    EXPECT_EQ(faceDown->GetCardLevel(), 2);
    EXPECT_EQ(mInstance.Registry().GetComponent<DefaultCard>("Card_5"), faceDown);

    // The counterpart: a king already shows what it is, so a differing record passed with the
    // discard is ignored.
    CardBase* visible = MakeCard("KingCard", 6, mOtherSeat);
    visible->OnDiscardedInternal(false, queen);
    EXPECT_EQ(visible->GetRealType(), "KingCard") << "only a face-down card takes the discarded record";
}

// Copying makes both cards share one client data object, as the pointer comparison shows, rather
// than giving the new card a duplicate. A later change through either card is then seen by both.
TEST_F(CardBaseTest, TheClientDataTravelsWithTheDynamicData) {
    CardBase* oldCard = MakeCard("DefaultCard", 7, mOtherSeat);
    oldCard->SetDoDiscard(true);
    oldCard->AddCardHP(3);
    CardBase* newCard = MakeCard("KingCard", 8, mOtherSeat);
    ClearMarks();
    newCard->CopyDynamicData(*oldCard);
    EXPECT_TRUE(newCard->GetDoDiscard());
    EXPECT_EQ(newCard->GetCardClientData(), oldCard->GetCardClientData());
    EXPECT_TRUE(IsMarked(newCard));
    int hp = 0;
    // The return value is the add-on and the reference receives the total: the king's 10 plus the
    // copied 3 gives 13.
    EXPECT_EQ(newCard->GetCardHP(hp), 3);
    EXPECT_EQ(hp, 13);

    ClearMarks();
    newCard->CopyDynamicData(*oldCard);
    EXPECT_FALSE(IsMarked(newCard)) << "the same client data again is no change";
}

// One row: the card type, whether a countdown skill is asked for, and the ID of the skill expected
// back.
struct PresentSkillCase {
    const char* mCard;
    bool mCountdown;
    const char* mSkillID; // "" for none
};

// The duke has both kinds, so the argument decides between TPresent and TCountdown. The prince has
// just the countdown skill and yields nothing when a normal one is asked for; the king has no
// skill to offer.
TEST_F(CardBaseTest, ThePresentSkillPrefersACountdownSkillOnlyWhenAskedForOne) {
    const std::vector<PresentSkillCase> cases = {
        {"DukeCard", false, "TPresent"}, {"DukeCard", true, "TCountdown"}, {"PrinceCard", true, "TCountdown"},
        {"PrinceCard", false, ""},       {"KingCard", true, ""},           {"GeneralCard", false, ""},
    };
    int index = 1;
    for (const PresentSkillCase& c : cases) {
        SCOPED_TRACE(std::string(c.mCard) + (c.mCountdown ? " countdown" : " normal"));
        CardBase* card = MakeCard(c.mCard, index++, mOwnerSeat);
        PresentSkill* skill = card->GetPresentSkill(c.mCountdown);
        if (std::string(c.mSkillID).empty()) {
            EXPECT_EQ(skill, nullptr);
        } else {
            ASSERT_NE(skill, nullptr);
            EXPECT_EQ(skill->GetPropertyID(), c.mSkillID);
        }
    }
}

// The card passes both piles and itself to the skill, and hands the skill out only if it says it
// is activated. Switching mActivated off therefore turns the same query into null.
TEST_F(CardBaseTest, ThePostEnterSkillIsAskedWithTheMoveAndPreLeaveFindsNothing) {
    RecordingPile hand("Hand");
    RecordingScenePile scene("Scene");
    CardBase* guard = MakeCard("VSGuardCard", 1, mOwnerSeat);
    auto* enter = Skill<CardTestPostEnterSkill>("TEnter");
    EXPECT_EQ(guard->GetVSPostEnterSceneSkill(&hand, &scene), enter);
    EXPECT_EQ(enter->mAskedFrom, &hand);
    EXPECT_EQ(enter->mAskedTo, &scene);
    EXPECT_EQ(enter->mAskedCard, guard);
    enter->mActivated = false;
    EXPECT_EQ(guard->GetVSPostEnterSceneSkill(&hand, &scene), nullptr);
    EXPECT_EQ(guard->GetVSPreLeaveSceneSkill(&hand, &scene), nullptr);
}

// The callback is armed on the pile the card is leaving, whoever owns the card. The move itself is
// started and broadcast for the client's own seat alone; for the other seat the armed callback
// waits for a move started elsewhere.
TEST_F(CardBaseTest, OnlyTheOwningInstanceStartsAnOwnerMoveButEveryInstanceArmsTheCallback) {
    RecordingPile from("From");
    RecordingPile to("To");
    int calls = 0;
    const auto callback =
        CardMoveEndCallBack([&](IGameplayInstance*, const CardMoveArgumentList&) { ++calls; }, &mInstance);

    CardBase* own = MakeCard("KingCard", 1, mOwnerSeat);
    // The card has to be in a pile first, because OwnerMoveToPile acts through the card's current
    // pile.
    own->AddToNewPile(&from);
    own->OwnerMoveToPile(&to, callback);
    EXPECT_TRUE(static_cast<bool>(from.mCallback));
    ASSERT_EQ(from.mMoves.size(), 1u);
    EXPECT_TRUE(from.mBroadcasts.front());
    EXPECT_EQ(from.mMoves.front().front().mTargetPile, &to);
    EXPECT_EQ(from.mMoves.front().front().mCardList, std::vector<ICard*>{own});

    RecordingPile otherFrom("OtherFrom");
    CardBase* other = MakeCard("KingCard", 2, mOtherSeat);
    other->AddToNewPile(&otherFrom);
    other->OwnerMoveToPile(&to, callback);
    EXPECT_TRUE(static_cast<bool>(otherFrom.mCallback));
    EXPECT_TRUE(otherFrom.mMoves.empty());
    // The recording pile keeps the callback without running it, so this explicit call accounts for
    // the single count, even though the own card's move was recorded too.
    otherFrom.mCallback.Invoke();
    EXPECT_EQ(calls, 1);
}

// An attribute that matches gives no message, and a mismatch throws with the expected and actual
// values. The state text is built from the AddCardState arguments: reset point YourTurnEnd and
// count 2 appear as "P:YourTurnEnd C:2,".
TEST_F(CardBaseTest, ValidationTestsOnlyTheFirstKeyItKnows) {
    CardBase* card = MakeCard("KingCard", 1, mOwnerSeat);
    card->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 2);
    // Returns the failure text, or an empty string if validation passes. Other exception types are
    // not caught and would fail the test.
    const auto failure = [&](const char* json) -> std::string {
        try {
            card->ValidateAttributes(ordered_json::parse(json));
        } catch (const LocalTestFailure& error) {
            return error.what();
        }
        return {};
    };
    EXPECT_EQ(failure(R"({"mDoDiscard":true})"),
              "Error Component Card_1 Validation Failed, mDoDiscard, Expected True, Actual False");
    EXPECT_EQ(failure(R"({"mCardOwnerID":"1002"})"),
              "Error Component Card_1 Validation Failed, mCardOwnerID, Expected 1002, Actual 1001");
    EXPECT_EQ(failure(R"({"HasState":"Hidden"})"), "Error Component Card_1 Validation Failed, HasState, "
                                                   "Expected Hidden, Actual Frozen: P:YourTurnEnd C:2,");
    EXPECT_EQ(failure(R"({"HasState":"Frozen"})"), "");
    EXPECT_EQ(failure(R"({"mCardOwnerID":"1001"})"), "");
    // The card is not discarded, so mDoDiscard matches and the check ends there. The state Hidden,
    // which failed when tested alone above, goes unreported.
    EXPECT_EQ(failure(R"({"mDoDiscard":false,"HasState":"Hidden"})"), "")
        << "only the first known key is tested";
}

// ---- with a match manager: the owner seat, the other players and the graveyard ----

// A match manager without a rule set, whose seat list the test sets.
class SeatListManager : public GameplayManagerBase {
public:
    using GameplayManagerBase::GameplayManagerBase;
    GameStatsComponentBase* InitGameStatsComponent() override { return nullptr; }
    bool IsCountDownStage() override { return false; }
    void MatchInit(const std::shared_ptr<Actions::MatchInitAction>&) override {}
    void UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>&) override {}
    // Writes the base class's seat list directly, in place of a match start, since MatchInit does
    // nothing here.
    void SetPlayers(std::vector<PlayerBase*> players) { mPlayerList = std::move(players); }
};

} // namespace

namespace Phases {
// Stands for the Classic present-card phase, which the eunuch recognises by its class name.
class PresentCardPhase : public TurnPhaseBase {
public:
    using TurnPhaseBase::TurnPhaseBase;
    // Names the end of card presenting as the phase's one bound function. The tests do not call
    // it, and the phase is still the current one when they select a card.
    PhaseEventList PhaseStart(PlayerBase*) override {
        return TurnBindFunctionSet{TurnBindFunctions::OnCardPresentEnd};
    }
};
// Behaves exactly like PresentCardPhase and differs in its class name, so a difference in
// highlighting can be put down to the name.
class OtherPhase : public TurnPhaseBase {
public:
    using TurnPhaseBase::TurnPhaseBase;
    PhaseEventList PhaseStart(PlayerBase*) override {
        return TurnBindFunctionSet{TurnBindFunctions::OnCardPresentEnd};
    }
};
} // namespace Phases

namespace {

// Adds what a card needs to find the other players, the graveyard and the current phase: the
// manager holds the seats, and the provider gives the instance access to it.
class SeatedCardTest : public CardBaseTest {
protected:
    void SetUp() override {
        // The base set-up must run first, as it creates the seats that go into the manager's list.
        CardBaseTest::SetUp();
        mManager = KeyDictHandler::Create<SeatListManager>("Manager", &mInstance);
        mManager->SetPlayers({mOwnerSeat, mOtherSeat});
        mProvider = std::make_unique<GameplayInfoProvider>(mManager);
        // The instance gets a plain pointer while the fixture keeps ownership, which is why
        // TearDown has to take the pointer back before the provider is destroyed.
        mInstance.SetGameplayInfoProvider(mProvider.get());
        mInstance.TakeClientActions();
    }
    void TearDown() override {
        // The turn is null in tests that did not call EnterPhase.
        if (mTurn != nullptr) {
            mTurn->TurnEnd();
        }
        mInstance.SetGameplayInfoProvider(nullptr);
        CardBaseTest::TearDown();
    }

    // Puts the owner seat into a turn whose current phase is of the given class.
    template <class Phase>
    void EnterPhase() {
        mTurn = std::make_shared<PlayerTurnBase>(mOwnerSeat, &mInstance);
        // The phase is queued before the turn starts, so that starting the turn leads straight
        // into it.
        mTurn->QueueNewPhase(std::make_shared<Phase>(&mInstance), false);
        mOwnerSeat->StartNewTurn(mTurn);
        // Starting the turn may queue actions of its own; they are dropped so that the test sees
        // what the selection raises.
        mInstance.TakeClientActions();
        mInstance.TakeServerActions();
    }

    // Collects the target IDs of the highlight actions in queue order and fails the test if one of
    // them switches a highlight off. Other actions are skipped, so an empty result does not mean
    // that the queue was empty.
    std::vector<std::string> HighlightTargets(const Actions::EngineActionList& actions) {
        std::vector<std::string> targets;
        for (const auto& action : actions) {
            if (auto* highlight = dynamic_cast<Actions::HighlightAction*>(action.get())) {
                EXPECT_TRUE(highlight->mIsHighlighted);
                targets.push_back(highlight->mTargetID);
            }
        }
        return targets;
    }

    SeatListManager* mManager = nullptr;
    std::unique_ptr<GameplayInfoProvider> mProvider;
    std::shared_ptr<PlayerTurnBase> mTurn;
};

// The card belongs to 1002, but the action names 1001: the ID tells who selected, not who owns the
// card. The logged value likewise follows the own seat's card-select flag, which is off until the
// test sets it.
TEST_F(SeatedCardTest, ASelectionNamesTheOwnerSeatOfTheSelectingClient) {
    CardBase* card = MakeCard("KingCard", 1, mOtherSeat);
    card->OnUnSelected(true);
    const auto sent = mInstance.TakeServerActions();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front()->ToJsonData()["Content"].dump(), R"({"TargetPlayerID":"1001"})");

    PalaceTest::LogLineCapture lines;
    card->OnSelected(false);
    EXPECT_TRUE(lines.Has("OnSelected False"));
    mOwnerSeat->SetCardSelectable(true);
    card->OnSelected(false);
    EXPECT_TRUE(lines.Has("OnSelected True")) << "the owner seat's card-select flag";
}

// Digesting the discard files the card with the manager, where it can be found both as an object
// and by its type name.
TEST_F(SeatedCardTest, ADigestedDiscardGoesToTheGraveyard) {
    CardBase* king = MakeCard("KingCard", 1, mOwnerSeat);
    king->OnDiscarded(false, nullptr);
    DigestClientActions();
    EXPECT_EQ(mManager->GetDiscardedCardSet()->GetDiscardedCardSet(), std::vector<CardBase*>{king});
    EXPECT_TRUE(mManager->GetDiscardedCardSet()->HasCard("KingCard"));
}

// Highlights are raised twice: once by the request, for immediate display, and again when the
// selection is digested. Both times the target is 1002 alone, since the eunuch's owner is left
// out.
TEST_F(SeatedCardTest, AnOwnEunuchSelectedWhilePresentingHighlightsEveryOtherPlayerLocally) {
    CardBase* eunuch = MakeCard("EunuchCard", 1, mOwnerSeat);
    EnterPhase<Phases::PresentCardPhase>();
    ASSERT_TRUE(mOwnerSeat->IsCurrentPhase("PresentCardPhase"));

    eunuch->OnSelected(true);
    EXPECT_EQ(HighlightTargets(mInstance.TakeServerActions()), std::vector<std::string>{})
        << "the highlights are not sent";
    // The list is kept and handled by hand instead of through DigestClientActions, because its
    // contents are inspected first and digested afterwards.
    const auto requested = mInstance.TakeClientActions();
    EXPECT_EQ(HighlightTargets(requested), std::vector<std::string>{"1002"});
    for (const auto& action : requested) {
        mInstance.Registry().HandleAction(action->mTargetID, action);
    }
    EXPECT_TRUE(mOtherSeat->GetIsHighlighted());
    EXPECT_EQ(HighlightTargets(mInstance.TakeClientActions()), std::vector<std::string>{"1002"})
        << "the digested selection raises them once more";
}

// Each half breaks one condition. First the own eunuch is selected in the wrong phase, then the
// other seat's eunuch in the right one. OnSelected(false) applies at once, so a highlight would
// already be in the queue when it is read.
TEST_F(SeatedCardTest, AEunuchHighlightsNobodyInAnotherPhaseOrForAnotherSeat) {
    CardBase* own = MakeCard("EunuchCard", 1, mOwnerSeat);
    CardBase* other = MakeCard("EunuchCard", 2, mOtherSeat);
    EnterPhase<Phases::OtherPhase>();
    own->OnSelected(false);
    EXPECT_TRUE(HighlightTargets(mInstance.TakeClientActions()).empty());
    // EnterPhase replaces mTurn, and TearDown ends the turn held there at that time, so the first
    // turn has to be ended here.
    mTurn->TurnEnd();
    EnterPhase<Phases::PresentCardPhase>();
    other->OnSelected(false);
    EXPECT_TRUE(HighlightTargets(mInstance.TakeClientActions()).empty());
}

} // namespace
} // namespace CardTest
