/*
 * Drives the VS skill dialogs, the audit's discard buttons and the inspect button on a small
 * two-seat board, checking which scenes and cards they offer and what they send. The fixture
 * builds the board, a skill that receives the results, and a turn phase that records how it ended.
 * Test bodies add scenes from card JSON, activate a dialog, target a scene or choose a card, and
 * click. Input takes effect through the world's digestion, so tests digest before reading the
 * state that follows from it. Outgoing actions are drained right before a click, so that the next
 * drain holds what the click caused.
 */
#include "engine/turns/controls/VSDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/SceneActions.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace GameplayEngine;
using GameplayEngine::Cards::CardBase;
using nlohmann::ordered_json;
using PileTest::PileWorld;

// A VS card of the table in card JSON, with an add-on that gives it the wanted total HP.
ordered_json CardJson(const std::string& type, int index, int totalHP, int baseHP) {
    // The add-on is the difference to the class's base HP, so a wanted total of 5 on a base of 3
    // becomes AddOnHP 2, and a total equal to the base becomes 0.
    return ordered_json{{"Type", type}, {"Level", 1},     {"Index", index}, {"AddOnHP", totalHP - baseHP},
                        {"AddOnLP", 0}, {"CardState", ""}};
}
// Base HP at level 1 of the classes the tests use.
ordered_json Maid(int index, int hp = 2) {
    // The last argument has to match the base HP that the card table holds for the class at level
    // 1; otherwise the card's total HP differs from hp, and the HP limits tested below shift with
    // it.
    return CardJson("VSMaidCard", index, hp, 2);
} // slave, F
ordered_json King(int index, int hp = 9) {
    return CardJson("VSKingCard", index, hp, 9);
} // royal, M
ordered_json PeopleMale(int index, int hp = 3) {
    return CardJson("VSPeopleMaleCard", index, hp, 3);
} // M
ordered_json PeopleFemale(int index, int hp = 3) {
    return CardJson("VSPeopleFemaleCard", index, hp, 3);
} // F

// One player's part of a scene. The cards come by value so that the loop can move them into the
// array instead of copying the JSON.
ordered_json Entry(const std::string& playerID, std::vector<ordered_json> cards) {
    ordered_json list = ordered_json::array();
    for (ordered_json& card : cards) {
        list.push_back(std::move(card));
    }
    return ordered_json{{"playerID", playerID}, {"CardList", std::move(list)}};
}

// Joins the entries in the given order; tests that compare lists of card IDs expect the cards in
// this order.
ordered_json Scene(std::vector<ordered_json> players) {
    ordered_json list = ordered_json::array();
    for (ordered_json& player : players) {
        list.push_back(std::move(player));
    }
    return ordered_json{{"PlayerList", std::move(list)}};
}

// A VS board of two seats ("1001" owns this client, "1002" is the opponent), a skill object to address,
// and the owner in a turn whose phase waits for the scene dialogs' cancel.
class VSDialogsTest : public ::testing::Test {
protected:
    // The order matters: the phase must exist before the turn starts with it, and the digestion
    // lets the turn start take effect before a test acts. The phase accepts two ending events, the
    // cancelled scene target and the inspect confirmation, so tests also check which one ended it.
    VSDialogsTest() {
        mSkill = mWorld.AddSkill<Cards::PileTestHoldSkill>("VSTestSkill", "PileTestHoldSkill");
        mPhase = mWorld.MakePhase(
            "Skill", {TurnBindFunctions::OnSceneTargetCancelled, TurnBindFunctions::OnSkillInspectConfirmed});
        mWorld.StartOwnerTurn({mPhase});
        mWorld.Digest();
        // The result is dropped on purpose: it empties the outgoing queue of setup traffic, which
        // would otherwise turn up in a test's first drain.
        Sent();
    }

    // Finds a card by the index given in its JSON: 21 becomes "Card_21". Indexes must therefore be
    // unique across the scenes of a test, not just within one scene.
    CardBase* Card(int index) {
        return Cards::CardUtil::GetCard("Card_" + std::to_string(index), Instance());
    }
    IGameplayInstance* Instance() { return mWorld.Instance(); }
    PlayerBase* Owner() { return mWorld.Owner(); }
    PlayerBase* Opponent() { return mWorld.Seat(1); }

    // Everything sent to the other clients since the last call.
    Actions::EngineActionList Sent() {
        // Waiting actions are dispatched before the server queue is extracted, so that those sent
        // just before the call are part of the result.
        EngineActionQueueManager* queues = Instance()->GetActionManager();
        queues->DispatchThreadActions();
        return queues->ExtractServerQueue();
    }
    // Keeps the actions whose runtime type is T or derived from it, in sending order. Other
    // actions are skipped, so a size check on the result says nothing about unrelated traffic.
    template <class T>
    static std::vector<std::shared_ptr<T>> Of(const Actions::EngineActionList& list) {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& action : list) {
            if (auto typed = std::dynamic_pointer_cast<T>(action)) {
                found.push_back(typed);
            }
        }
        return found;
    }

    // The owner targets the scene as the screen's command does, and the targeting is digested.
    void Target(ScenePileBase* scene) {
        // The true flag means targeted; false would release the scene. The digestion belongs here
        // because the dialog reacts when the targeting is digested, not during the call.
        scene->OnTargeted(true, Owner());
        mWorld.Digest();
    }

    // Comparing IDs instead of pointers makes a failure readable and also checks the order. A
    // scene added as "Court" has the ID "Court_Owner".
    static std::vector<std::string> IDs(const std::vector<ScenePileBase*>& scenes) {
        std::vector<std::string> ids;
        for (ScenePileBase* scene : scenes) {
            ids.push_back(scene->GetID());
        }
        return ids;
    }
    static std::vector<std::string> IDs(const std::vector<Cards::ICard*>& cards) {
        std::vector<std::string> ids;
        for (Cards::ICard* card : cards) {
            ids.push_back(card->GetPropertyID());
        }
        return ids;
    }

    // Declared first and so destroyed last among the members. Dialogs are locals of the test
    // bodies and are gone before the fixture is destroyed, so the world outlives all that is built
    // on its instance.
    PileWorld mWorld{{.mVS = true}};
    Cards::SkillBase* mSkill = nullptr;
    std::shared_ptr<PileTest::RecordingPhase> mPhase;
};

// ---- the scene dialog: which scenes it offers ----

TEST_F(VSDialogsTest, EachDialogOffersOnlyTheScenesWithACardItsFilterPasses) {
    // Temple: only the owner's cards. Market: the opponent's king and a hidden maid. Court: an
    // opponent's male commoner of HP 3 and a female commoner of HP 5.
    ScenePileBase* temple = mWorld.AddScene("Temple", Scene({Entry("1001", {Maid(11), PeopleFemale(12)})}));
    ScenePileBase* market = mWorld.AddScene("Market", Scene({Entry("1002", {King(21), Maid(22)})}));
    ScenePileBase* court =
        mWorld.AddScene("Court", Scene({Entry("1002", {PeopleMale(31), PeopleFemale(32, 5)})}));
    // Without this state the maid would pass the behead filter and bring Market into the list, as
    // the king alone is what royalty rules out.
    Card(22)->AddCardState(Cards::CardState::Hidden, Cards::CardStateResetPoint::CardPileStatusUpdate, 0);
    // The slut's source card has HP 5: a card must have less.
    CardBase* source = Card(32);

    VSBeheadDialog behead("VSTestSkill_VSBeheadDialog", Instance(), mSkill);
    VSSlutDialog slut("VSSlutDialog_VSTestSkill", Instance(), mSkill);
    VSRectifyDialog rectify("VSRectifyDialog_VSTestSkill", Instance(), mSkill);

    // Three dialogs exist at once, but one is active at a time: the targetable mark sits on the
    // scenes, which they share, so each is deactivated before the next one starts.
    behead.Activate(true);
    // Owner-only Temple and Market (royal + hidden) are not offered; Court is.
    EXPECT_EQ(IDs(behead.GetAvailableSceneList()), (std::vector<std::string>{"Court_Owner"}));
    EXPECT_FALSE(temple->GetTargetable());
    EXPECT_FALSE(market->GetTargetable());
    EXPECT_TRUE(court->GetTargetable());
    EXPECT_EQ(IDs(behead.GetSeletableCards(court)), (std::vector<std::string>{"Card_31", "Card_32"}));
    // Active, hidden until a scene is targeted, with the skip button shown.
    EXPECT_TRUE(behead.IsActive());
    EXPECT_FALSE(behead.GetShow());
    EXPECT_TRUE(behead.GetSkipButton()->GetShow());
    behead.Activate(false);
    EXPECT_FALSE(court->GetTargetable());
    EXPECT_FALSE(behead.GetSkipButton()->GetShow());

    // The source card sets the HP limit for this activation. In Court 3 < 5 passes and 5 < 5 does
    // not. Temple's cards have HP 2 and 3 and would pass the limit, but they belong to the owner.
    slut.ActivateWithSourceCard(source);
    // Only cards below the source card's HP 5: the card of exactly HP 5 is not offered.
    EXPECT_EQ(IDs(slut.GetAvailableSceneList()), (std::vector<std::string>{"Court_Owner"}));
    EXPECT_EQ(IDs(slut.GetSeletableCards(court)), (std::vector<std::string>{"Card_31"}));
    // The filter stores the source's own HP, not HP minus one, so the comparison against it has to
    // be strict.
    EXPECT_EQ(slut.GetSceneCardSelectFilter().mMaxCardHP, 5);
    slut.Activate(false);

    // Market stays out although its maid is female and of low HP: she is hidden, which
    // disqualifies a card here as well.
    rectify.Activate(true);
    // Rectify excludes male cards only, of any player: the owner's Temple qualifies, the king does not.
    EXPECT_EQ(IDs(rectify.GetAvailableSceneList()),
              (std::vector<std::string>{"Temple_Owner", "Court_Owner"}));
    EXPECT_EQ(IDs(rectify.GetSeletableCards(court)), (std::vector<std::string>{"Card_32"}));
    rectify.Activate(false);
}

// Both scenes hold a card of the owner, so being the source scene is the one thing that can keep
// Court out of the list.
TEST_F(VSDialogsTest, TheCourtDiscardNeverOffersTheSettlingCourtScene) {
    ScenePileBase* court =
        mWorld.AddScene("Court", Scene({Entry("1001", {Maid(11)}), Entry("1002", {Maid(12)})}));
    ScenePileBase* temple = mWorld.AddScene("Temple", Scene({Entry("1001", {Maid(13)})}));
    VSCourtSettlementCardDiscardDialog dialog("VSTestSkill_VSCourtSettlementCardDiscardDialog", Instance(),
                                              mSkill);
    // Given before the activation, because the activation marks the targetable scenes and must
    // already leave this one out.
    dialog.SetSourceScene(court);

    dialog.Activate(true);
    EXPECT_EQ(IDs(dialog.GetAvailableSceneList()), (std::vector<std::string>{"Temple_Owner"}));
    EXPECT_FALSE(court->GetTargetable());
    EXPECT_TRUE(temple->GetTargetable());
    EXPECT_EQ(dialog.GetUnAvailableScenes(), (std::vector<ScenePileBase*>{court}));
}

// The owner chooses among two own cards, so the sent ID proves that the choice is used and not
// simply the first card, which would be Card_13.
TEST_F(VSDialogsTest, TheCourtOKGivesUpTheOwnersChosenCard) {
    ScenePileBase* court = mWorld.AddScene("Court", Scene({Entry("1001", {Maid(11)})}));
    ScenePileBase* temple = mWorld.AddScene("Temple", Scene({Entry("1001", {Maid(13), PeopleFemale(14)})}));
    VSCourtSettlementCardDiscardDialog dialog("VSTestSkill_VSCourtSettlementCardDiscardDialog", Instance(),
                                              mSkill);
    dialog.SetSourceScene(court);
    dialog.Activate(true);
    Target(temple);
    // The selection has to be digested before the OK button reacts to it; hence the digestion
    // between this line and the check of the button.
    Card(14)->OnSelected(true);
    mWorld.Digest();
    ASSERT_TRUE(dialog.GetOKButton()->GetShow());
    Sent();
    dialog.GetOKButton()->OnClick();
    const auto process = Of<Actions::VSCourtSettlementProcessAction>(Sent());
    ASSERT_EQ(process.size(), 1u);
    EXPECT_EQ(process[0]->mTargetID, "VSTestSkill");
    EXPECT_EQ(process[0]->mDiscardCardID, "Card_14");
    EXPECT_EQ(process[0]->mSourcePlayerID, "1001");
}

// A button's ID is the dialog's ID, an underscore and the button's own suffix. Dialog IDs must
// therefore differ between dialogs alive at the same time, or their buttons would claim the same
// key.
TEST_F(VSDialogsTest, ButtonsRegisterUnderTheDialogsIDs) {
    VSBeheadDialog behead("VSTestSkill_VSBeheadDialog", Instance(), mSkill);
    VSRectifyDialog rectify("VSRectifyDialog_VSTestSkill", Instance(), mSkill);
    VSAuditDiscardCardButtonSet audit("VSTestSkill_DiscardCardButtonSet", Instance(), mSkill);
    for (const char* id :
         {"VSTestSkill_VSBeheadDialog_VSBeheadOKBtn", "VSTestSkill_VSBeheadDialog_DialogDismissButton",
          "VSTestSkill_VSBeheadDialog_SceneTargetSkipButton", "VSRectifyDialog_VSTestSkill_VSRectifyOKBtn",
          "VSRectifyDialog_VSTestSkill_SceneTargetSkipButton",
          "VSTestSkill_DiscardCardButtonSet_DialogOKButton",
          "VSTestSkill_DiscardCardButtonSet_DialogDismissButton"}) {
        // Names the ID in a failure message, which would otherwise show just a null pointer
        // without telling which button is missing.
        SCOPED_TRACE(id);
        EXPECT_NE(Instance()->GetKeyDictHandler()->GetRegisteredComponent(id, true), nullptr);
    }
}

// ---- targeting and card selection ----

TEST_F(VSDialogsTest, RetargetingReleasesTheOldSceneAndIgnoresItsUntargetEcho) {
    // One card in Market and two in Court, so the selectable count alone tells which scene the
    // dialog has listed.
    ScenePileBase* market = mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21)})}));
    ScenePileBase* court = mWorld.AddScene("Court", Scene({Entry("1002", {Maid(31), PeopleFemale(32)})}));
    VSBeheadDialog dialog("VSTestSkill_VSBeheadDialog", Instance(), mSkill);
    dialog.Activate(true);

    Target(market);
    EXPECT_EQ(dialog.GetSelectedScene(), market);
    EXPECT_TRUE(dialog.GetShow());
    EXPECT_TRUE(dialog.GetDismissButton()->GetShow());
    EXPECT_TRUE(Card(21)->GetIsSelectable());
    EXPECT_EQ(dialog.GetSelectableCardCount(), 1);
    Sent();

    // Created after Market's targeting, so that the skip message found below stems from the switch
    // to Court.
    PalaceTest::LogCapture log;
    // Targeting Court: the dialog releases Market right away (one untarget sent), and Market's echo
    // arrives afterwards.
    court->OnTargeted(true, Owner());
    // The limited digestion stops between the switch and the echo, so these checks see the release
    // done by the dialog itself. The full digestion further down lets the echo in.
    mWorld.Digest(1);
    EXPECT_EQ(dialog.GetSelectedScene(), court);
    EXPECT_FALSE(Card(21)->GetIsSelectable());
    EXPECT_TRUE(Card(31)->GetIsSelectable());
    EXPECT_TRUE(Card(32)->GetIsSelectable());
    mWorld.Digest();
    const auto targetings = Of<Actions::ScenePileTargeted>(Sent());
    // Exactly one release is expected. Zero would leave Market targeted for the other clients, and
    // two would mean that the echo had triggered a further release.
    int untargetsOfMarket = 0;
    for (const auto& targeting : targetings) {
        if (targeting->mTargetID == market->GetID() && !targeting->mIsTargeted) {
            ++untargetsOfMarket;
        }
    }
    EXPECT_EQ(untargetsOfMarket, 1);
    EXPECT_TRUE(log.Has("Skip Scene Target Update. Scene: Market_Owner, IsTargeted: False"));
    // The echo changed nothing.
    EXPECT_EQ(dialog.GetSelectedScene(), court);
    EXPECT_TRUE(Card(31)->GetIsSelectable());
    EXPECT_FALSE(market->GetIsTargeted());
    EXPECT_TRUE(court->GetIsTargeted());
    EXPECT_EQ(dialog.GetSelectableCardCount(), 2);
}

// The dialog follows the opponent's targeting for its scene and card list, so the count is 1, but
// this client's cards become selectable just when the owner did the targeting.
TEST_F(VSDialogsTest, TargetingByAnotherPlayerListsTheCardsButLeavesThemUnselectable) {
    ScenePileBase* market = mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21)})}));
    VSBeheadDialog dialog("VSTestSkill_VSBeheadDialog", Instance(), mSkill);
    dialog.Activate(true);
    market->OnTargeted(true, Opponent());
    mWorld.Digest();
    EXPECT_EQ(dialog.GetSelectedScene(), market);
    EXPECT_EQ(dialog.GetSelectableCardCount(), 1);
    EXPECT_FALSE(Card(21)->GetIsSelectable());
}

TEST_F(VSDialogsTest, BeheadOKSendsTheChosenCardToTheSkillAndClosesTheDialog) {
    ScenePileBase* market = mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21), PeopleFemale(22)})}));
    VSBeheadDialog dialog("VSTestSkill_VSBeheadDialog", Instance(), mSkill);
    dialog.Activate(true);
    Target(market);
    // One card is required even though two are listed.
    EXPECT_FALSE(dialog.GetOKButton()->GetShow());
    // Picks the second card listed, so that a handler sending the first one would fail the ID
    // check below.
    Card(22)->OnSelected(true);
    mWorld.Digest();
    ASSERT_TRUE(dialog.GetOKButton()->GetShow());
    Sent();

    dialog.GetSelectOKButton()->OnClick();
    const auto process = Of<Actions::VSBeheadProcessAction>(Sent());
    ASSERT_EQ(process.size(), 1u);
    EXPECT_EQ(process[0]->mTargetID, "VSTestSkill");
    EXPECT_EQ(process[0]->mDiscardCardID, "Card_22");
    EXPECT_EQ(process[0]->mSourcePlayerID, "1001");
    // The checks after this digestion cover marks on the scene and its cards. Those objects
    // outlive the dialog, so a mark left behind would let the player target or choose something
    // with no dialog open.
    mWorld.Digest();
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_FALSE(dialog.GetShow());
    EXPECT_FALSE(market->GetTargetable());
    EXPECT_FALSE(Card(21)->GetIsSelectable());
    EXPECT_EQ(dialog.GetSelectableCardCount(), 0);
}

// Skipping works even with a scene already targeted; no card has to be chosen first.
TEST_F(VSDialogsTest, SkippingClosesTheDialogAndEndsTheOwnersPhase) {
    ScenePileBase* market = mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21)})}));
    VSBeheadDialog dialog("VSTestSkill_VSBeheadDialog", Instance(), mSkill);
    dialog.Activate(true);
    Target(market);
    Sent();

    dialog.GetSkipButton()->OnClick();
    const Actions::EngineActionList sent = Sent();
    const auto cancel = Of<Actions::SceneTargetCancelled>(sent);
    ASSERT_EQ(cancel.size(), 1u);
    // The cancel is addressed to the dialog itself, while the OK results in the other tests go to
    // the skill's ID.
    EXPECT_EQ(cancel[0]->mTargetID, "VSTestSkill_VSBeheadDialog");
    EXPECT_FALSE(dialog.IsActive());
    EXPECT_FALSE(dialog.GetSkipButton()->GetShow());
    EXPECT_FALSE(market->GetTargetable());
    // The dialog has closed within the click, but the phase ends when the cancel is digested;
    // checking mEnded before this line would be too early.
    mWorld.Digest();
    EXPECT_TRUE(mPhase->mEnded);
    EXPECT_EQ(mPhase->mEndEvent, TurnBindFunctions::OnSceneTargetCancelled);
}

TEST_F(VSDialogsTest, RectifyOKSendsEverySelectableCardOfTheScene) {
    ScenePileBase* market = mWorld.AddScene(
        "Market", Scene({Entry("1002", {Maid(21), PeopleMale(22)}), Entry("1001", {PeopleFemale(23)})}));
    VSRectifyDialog dialog("VSRectifyDialog_VSTestSkill", Instance(), mSkill);
    dialog.Activate(true);
    Target(market);
    // OK shows right after targeting, without choosing a card, because rectify takes the whole
    // selectable list. Of three cards, the male Card_22 drops out, and the owner's Card_23 counts
    // like the opponent's Card_21.
    EXPECT_TRUE(dialog.GetOKButton()->GetShow());
    Sent();

    dialog.GetOKButton()->OnClick();
    const auto result = Of<Actions::VSRectifyResultAction>(Sent());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->mTargetID, "VSTestSkill");
    EXPECT_EQ(result[0]->mTargetScene, "Market_Owner");
    EXPECT_EQ(result[0]->mRectifiedCardList, (std::vector<std::string>{"Card_21", "Card_23"}));
    EXPECT_FALSE(dialog.IsActive());
}

// The source has HP 4, so the opponent's cards of HP 2 and 3 qualify and Card_23 with HP 4 does
// not.
TEST_F(VSDialogsTest, SlutOKPicksOneOfTheWeakerCardsForTheOwner) {
    mWorld.AddScene("Temple", Scene({Entry("1001", {PeopleFemale(11, 4)})}));
    ScenePileBase* market =
        mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21, 2), Maid(22, 3), PeopleFemale(23, 4)})}));
    VSSlutDialog dialog("VSSlutDialog_VSTestSkill", Instance(), mSkill);
    dialog.ActivateWithSourceCard(Card(11));
    EXPECT_EQ(dialog.GetSourceSkillCard(), Card(11));
    Target(market);
    Sent();

    dialog.GetOKButton()->OnClick();
    const auto result = Of<Actions::VSSlutResultAction>(Sent());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->mTargetID, "VSTestSkill");
    EXPECT_EQ(result[0]->mTargetScene, "Market_Owner");
    // Either qualifying card is accepted, since the test does not fix which one is picked. The
    // streamed ID shows the wrong pick if neither matches.
    EXPECT_TRUE(result[0]->mTargetCard == "Card_21" || result[0]->mTargetCard == "Card_22")
        << result[0]->mTargetCard;
    EXPECT_EQ(result[0]->mNewOwner, "1001");
}

TEST_F(VSDialogsTest, SlutOKOnASceneThatLostItsCardsSendsNothing) {
    ScenePileBase* market = mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21, 2)})}));
    mWorld.AddScene("Temple", Scene({Entry("1001", {PeopleFemale(11, 4)})}));
    VSSlutDialog dialog("VSSlutDialog_VSTestSkill", Instance(), mSkill);
    dialog.ActivateWithSourceCard(Card(11));
    Target(market);
    // Raises the HP from 2 to 7 after the scene was targeted, above the source's 4. The card was
    // valid when listed, so the click handler has to check again at click time.
    Card(21)->SetCardHP(7);
    Sent();

    PalaceTest::LogCapture log;
    dialog.GetOKButton()->OnClick();
    EXPECT_TRUE(Of<Actions::VSSlutResultAction>(Sent()).empty());
    EXPECT_TRUE(log.Has("VSSlutOKBtn clicked without a selectable card on Market_Owner"));
    // The dialog stays open: the player can still target another scene or skip.
    EXPECT_TRUE(dialog.IsActive());
    EXPECT_TRUE(dialog.GetSkipButton()->GetShow());
    EXPECT_FALSE(dialog.GetOKButton()->GetShow());
    QVExceptionWorker::RestException();
}

TEST_F(VSDialogsTest, SceneValuesCountOtherPlayersCardsAgainstTheOwners) {
    // Card scores come from the table; each scene's value is the opponent's selectable cards minus the
    // owner's.
    ScenePileBase* market =
        mWorld.AddScene("Market", Scene({Entry("1002", {Maid(21)}), Entry("1001", {Maid(22)})}));
    ScenePileBase* court = mWorld.AddScene("Court", Scene({Entry("1002", {Maid(31), PeopleFemale(32)})}));
    // Rectify suits this test because its filter passes cards of both players; with behead, the
    // owner's cards would not be selectable and nothing would be subtracted.
    VSRectifyDialog dialog("VSRectifyDialog_VSTestSkill", Instance(), mSkill);
    dialog.Activate(true);
    const auto values = dialog.GetAvailableSceneValueSet();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].first, market);
    // One maid on each side has the same score, so the difference is 0. A scene worth 0 still
    // appears in the list.
    EXPECT_EQ(values[0].second, 0);
    EXPECT_EQ(values[1].first, court);
    // The expected sum is read from the cards instead of written as a number, so a change of
    // scores in the table does not break the test.
    EXPECT_EQ(values[1].second,
              Card(31)->GetCardBaseInfo()->GetCardScore() + Card(32)->GetCardBaseInfo()->GetCardScore());
    // Guards the equality above, which would also hold if the table gave both cards a score of 0.
    EXPECT_GT(values[1].second, 0);
}

// ---- the audit's discard choice ----

class VSAuditDiscardTest : public VSDialogsTest {
protected:
    // The opponent audits and the owner has to answer, so results carry "1002" as source and
    // "1001" as target. Activate takes a pointer, so the tests keep the returned info in a local
    // while the set is in use.
    Cards::VSAuditSkillInfo Info(CategoryName category) {
        Cards::VSAuditSkillInfo info;
        info.mTargetCardCategory = category;
        info.mSourcePlayer = Opponent();
        info.mTargetPlayer = Owner();
        return info;
    }
};

// The maid is a slave and the audit names royals, so nothing can be given up. She stays selectable
// without a highlight: the highlight marks the category, selectability does not.
TEST_F(VSAuditDiscardTest, WithoutACardOfTheCategoryOnlyDismissShowsAndSendsAFail) {
    mWorld.AddScene("Market", Scene({Entry("1001", {Maid(21)})}));
    VSAuditDiscardCardButtonSet set("VSTestSkill_DiscardCardButtonSet", Instance(), mSkill);
    const Cards::VSAuditSkillInfo info = Info(CategoryName::RoyalCat);
    set.Activate(true, &info);
    EXPECT_TRUE(set.GetDismissButton()->GetShow());
    EXPECT_FALSE(set.GetOKButton()->GetShow());
    EXPECT_TRUE(Card(21)->GetIsSelectable());
    EXPECT_FALSE(Card(21)->GetIsHighlighted());
    Sent();

    set.GetDismissButton()->OnClick();
    const auto result = Of<Actions::VSAuditResultAction>(Sent());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->mTargetID, "VSTestSkill");
    EXPECT_EQ(result[0]->mResult, Actions::VSAuditResultAction::ResultType::Fail);
    EXPECT_EQ(result[0]->mSourcePlayerID, "1002");
    EXPECT_EQ(result[0]->mTargetPlayerID, "1001");
    // A fail names no card, which is how the receiver can tell that nothing was given up.
    EXPECT_FALSE(result[0]->HasDiscardCard());
}

TEST_F(VSAuditDiscardTest, AHighlightedCardOfTheCategoryIsGivenUpWithSuccess) {
    // A slave maid and a commoner on the board; the audit names slaves. A hidden slave is not offered.
    mWorld.AddScene("Market", Scene({Entry("1001", {Maid(21), PeopleFemale(22), Maid(23)})}));
    Card(23)->AddCardState(Cards::CardState::Hidden, Cards::CardStateResetPoint::CardPileStatusUpdate, 0);
    VSAuditDiscardCardButtonSet set("VSTestSkill_DiscardCardButtonSet", Instance(), mSkill);
    const Cards::VSAuditSkillInfo info = Info(CategoryName::SlaveCat);
    set.Activate(true, &info);
    // With a matching card on the board, dismissing is not offered, so the owner cannot answer
    // with a fail while able to pay.
    EXPECT_FALSE(set.GetDismissButton()->GetShow());
    EXPECT_TRUE(Card(21)->GetIsHighlighted());
    EXPECT_FALSE(Card(22)->GetIsHighlighted());
    EXPECT_FALSE(Card(23)->GetIsHighlighted());

    // Choosing a card of another category shows no OK; choosing the maid does.
    Card(22)->OnSelected(true);
    mWorld.Digest();
    EXPECT_FALSE(set.GetOKButton()->GetShow());
    // Choosing the maid replaces the commoner as the card to discard, without unselecting the
    // commoner first.
    Card(21)->OnSelected(true);
    mWorld.Digest();
    EXPECT_EQ(set.GetToDiscardCard(), Card(21));
    EXPECT_TRUE(set.GetOKButton()->GetShow());
    Sent();

    set.GetOKButton()->OnClick();
    const auto result = Of<Actions::VSAuditResultAction>(Sent());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->mResult, Actions::VSAuditResultAction::ResultType::Success);
    EXPECT_EQ(result[0]->mDiscardCard.mCardID, "Card_21");

    // Closing takes a null info. It must also forget the chosen card, or a later audit could start
    // with Card_21 already picked.
    set.Activate(false, nullptr);
    EXPECT_FALSE(set.HasInfo());
    EXPECT_FALSE(Card(21)->GetIsHighlighted());
    EXPECT_FALSE(Card(21)->GetIsSelectable());
    EXPECT_FALSE(set.GetOKButton()->GetShow());
    EXPECT_EQ(set.GetToDiscardCard(), nullptr);
}

// The handlers are called directly instead of through the buttons, which are not shown in these
// states, so the handlers' own checks are what gets tested.
TEST_F(VSAuditDiscardTest, ClicksWithoutAnInfoAreRefusedWithAnAssertion) {
    VSAuditDiscardCardButtonSet set("VSTestSkill_DiscardCardButtonSet", Instance(), mSkill);
    PalaceTest::LogCapture log;
    set.OKBtnClicked();
    set.DismissBtnClicked();
    EXPECT_TRUE(Of<Actions::VSAuditResultAction>(Sent()).empty());
    EXPECT_TRUE(log.Has("VSAuditDiscardCardButtonSet OK without an audit info"));
    // With an info but no chosen card, OK reports nothing either: a success must name its card.
    mWorld.AddScene("Market", Scene({Entry("1001", {Maid(21)})}));
    const Cards::VSAuditSkillInfo info = Info(CategoryName::SlaveCat);
    // Card_21 matches the category and is highlighted, yet it is not chosen: a match alone must
    // not be given up without the owner's selection.
    set.Activate(true, &info);
    set.OKBtnClicked();
    EXPECT_TRUE(Of<Actions::VSAuditResultAction>(Sent()).empty());
    EXPECT_TRUE(log.Has("VSAuditDiscardCardButtonSet OK without a chosen card"));
    QVExceptionWorker::RestException();
}

// ---- the inspect confirmation ----

TEST_F(VSDialogsTest, InspectConfirmReachesTheOwnersPhaseOnDigestion) {
    // The button works without an owning object, hence the null last argument. Its confirmation is
    // addressed to its own ID.
    VSInspectConfirmBtn button("VSTestSkill_InspectResultDialog_inspectConfirmBtn", Instance(), nullptr);
    button.SetShow(true);
    button.OnClick();
    // Hidden within the click, before the confirmation is digested, so the button is not left on
    // screen for a second confirmation.
    EXPECT_FALSE(button.GetShow());
    const auto confirmed = Of<Actions::VSInspectResultConfirmedAction>(Sent());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0]->mTargetID, button.GetPropertyID());
    mWorld.Digest();
    EXPECT_TRUE(mPhase->mEnded);
    EXPECT_EQ(mPhase->mEndEvent, TurnBindFunctions::OnSkillInspectConfirmed);
}

} // namespace
