/*
 * Exercises a scene, the pile where players' cards lie side by side and their HP and LP are added
 * up per player. Most tests build a PileWorld, load a scene from JSON, act on it and call Digest
 * so that queued actions take effect before the result is checked. They follow a scene's life from
 * reading and writing JSON, through totals, cards entering and leaving, to settlement and its
 * reward. The world's timeline records tips and phases, so tests can check what was shown or
 * started.
 */
#include "engine/cards/ScenePileBase.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/SceneActions.h"
#include "engine/cards/CardDeckPile.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/HP.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/cards/PileTestSupport.h"

namespace {

using namespace GameplayEngine;
using GameplayEngine::Cards::CardBase;
using nlohmann::ordered_json;
using PileTest::PileWorld;

// A VS maid card (static HP 2, LP 2 at level 1) in card JSON, with add-ons that give it the wanted totals.
ordered_json MaidJson(int index, int totalHP, int totalLP = 2) {
    // An add-on is the wanted total minus the static 2: a total of 7 writes AddOnHP 5, and a total
    // of -1 writes -3, so negative totals can be built too. The index ends up in the card's ID, so
    // 21 is found as Card_21.
    return ordered_json{{"Type", "VSMaidCard"},   {"Level", 1},
                        {"Index", index},         {"AddOnHP", totalHP - 2},
                        {"AddOnLP", totalLP - 2}, {"CardState", ""}};
}

ordered_json PlayerEntry(const std::string& playerID, std::vector<ordered_json> cards) {
    // Starting from an explicit array matters for a player without cards: a default JSON value
    // would stay null instead of becoming an empty list.
    ordered_json list = ordered_json::array();
    for (ordered_json& card : cards) {
        list.push_back(std::move(card));
    }
    return ordered_json{{"playerID", playerID}, {"CardList", std::move(list)}};
}

ordered_json SceneJson(std::vector<ordered_json> players) {
    // Keeps the players in the order given, which the scene's card set is expected to repeat.
    ordered_json list = ordered_json::array();
    for (ordered_json& player : players) {
        list.push_back(std::move(player));
    }
    return ordered_json{{"Type", "Temple"}, {"Owner", "Owner"}, {"PlayerList", std::move(list)}};
}

// ---- reading and writing the scene JSON ----

TEST(ScenePileBaseTest, ReadingCreatesTheCardsOnTheSceneForTheirPlayers) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1002", {MaidJson(21, 7)}),
                                                               PlayerEntry("1001", {MaidJson(22, 4)})}));

    EXPECT_EQ(scene->GetID(), "Temple_Owner");
    // The JSON holds no settlement HP, so the 20 has to come from the scene's own data.
    EXPECT_EQ(scene->GetSettlementHP(), 20);
    // The lookup goes through the instance and not the scene, so reading must also make the cards
    // known there.
    CardBase* first = Cards::CardUtil::GetCard("Card_21", world.Instance());
    CardBase* second = Cards::CardUtil::GetCard("Card_22", world.Instance());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetCardOwner(), world.Seat(1));
    EXPECT_EQ(second->GetCardOwner(), world.Owner());
    EXPECT_EQ(first->GetCardPile(0), scene);
    EXPECT_TRUE(scene->HasCard(first));
    EXPECT_EQ(scene->GetTotalHP(world.Seat(1)), 7);
    // Without a player the total covers everyone: 7 + 4 = 11.
    EXPECT_EQ(scene->GetTotalHP(), 11);
    // Players keep the order of the JSON.
    ASSERT_EQ(scene->GetCardSet().size(), 2u);
    EXPECT_EQ(scene->GetCardSet()[0].first, world.Seat(1));
}

// The comparison is on the dumped text, so the order of the keys is part of the format. A list
// without entries is written as an empty text and not as an empty array.
TEST(ScenePileBaseTest, WritingGivesTheKeysInOrderAndEmptyListsAsText) {
    PileWorld world({.mVS = true});
    ScenePileBase* empty = world.AddScene("Temple");
    EXPECT_EQ(empty->ToJsonData().dump(),
              R"({"Type":"Temple","Owner":"Owner","SceneID":"Temple_Owner","TotalHP":0,"SettlementHP":20,)"
              R"("PlayerList":""})");

    // Type and Owner are absent from this JSON and are still written. The card's totals of 5 HP
    // and 3 LP come back as add-ons of 3 and 1 over the static 2.
    ScenePileBase* market = world.AddScene(
        "Market",
        ordered_json{{"PlayerList", ordered_json::array({PlayerEntry("1001", {MaidJson(21, 5, 3)})})}});
    EXPECT_EQ(market->ToJsonData().dump(),
              R"({"Type":"Market","Owner":"Owner","SceneID":"Market_Owner","TotalHP":5,"SettlementHP":18,)"
              R"("PlayerList":[{"playerID":"1001","TotalHP":5,"TotalLP":3,"CardList":[{"Type":"VSMaidCard",)"
              R"("Level":1,"Index":21,"AddOnHP":3,"AddOnLP":1,"CardState":""}]}]})");

    // After the cards left, the player's entry stays, with no cards.
    CardBase* card = Cards::CardUtil::GetCard("Card_21", world.Instance());
    market->OnOneCardMove(card, world.Owner()->GetDiscardPile(), false);
    // Runs the queued move; the scene's JSON is read only after it.
    world.Digest();
    EXPECT_EQ(market->ToJsonData()["PlayerList"][0]["CardList"], "");
    EXPECT_EQ(market->ToJsonData()["TotalHP"], 0);
}

// The two lists are not merged: only Card_22 counts, so the owner's total is 3 and not 10.
TEST(ScenePileBaseTest, LaterEntryOfAPlayerReplacesTheEarlierOne) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 7)}),
                                                               PlayerEntry("1001", {MaidJson(22, 3)})}));
    EXPECT_EQ(scene->GetCardSet().size(), 1u);
    EXPECT_EQ(scene->GetTotalHP(world.Owner()), 3);
}

TEST(ScenePileBaseTest, MalformedSceneJsonIsRefused) {
    struct Case {
        const char* mName;
        // The unknown player has an empty card list, so the ID alone causes the refusal. The last
        // case has a known ID written as a number, which is refused because only text is accepted.
        ordered_json mPlayerList;
    };
    const Case cases[] = {
        {"unknown player", ordered_json::array({PlayerEntry("4242", {})})},
        {"entry not an object", ordered_json::array({"1001"})},
        {"player ID not a text", ordered_json::array({ordered_json{{"playerID", 1001}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PileWorld world({.mVS = true});
        EXPECT_THROW(world.AddScene("Temple", ordered_json{{"PlayerList", c.mPlayerList}}), QVException);
    }
}

TEST(ScenePileBaseTest, SceneJsonWithoutPlayerArrayHasNoPlayers) {
    PileWorld world({.mVS = true});
    // This is the form an empty scene is written in, so a saved scene without players can be read
    // back.
    ScenePileBase* scene = world.AddScene("Temple", ordered_json{{"PlayerList", ""}});
    EXPECT_TRUE(scene->GetCardSet().empty());
}

// ---- totals ----

TEST(ScenePileBaseTest, HighestHPPlayersInMapOrder) {
    struct Case {
        const char* mName;
        std::vector<int> mTotals; // seats 1001, 1002, 1003 in that order
        std::vector<std::string> mExpected;
    };
    // Zero is not a lower limit: with totals 0, -1 and 0, the two players at 0 are still the
    // highest and both are returned.
    const Case cases[] = {
        {"two tied at the top", {6, 3, 6}, {"1001", "1003"}},
        {"one best", {2, 9, 4}, {"1002"}},
        {"nobody above zero", {0, -1, 0}, {"1001", "1003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PileWorld world({.mVS = true, .mSeatCount = 3});
        std::vector<ordered_json> players;
        // Counts on across players, since each card needs an index of its own to get a separate
        // ID.
        int index = 21;
        for (std::size_t i = 0; i < c.mTotals.size(); ++i) {
            players.push_back(PlayerEntry(std::to_string(1001 + i), {MaidJson(index++, c.mTotals[i])}));
        }
        ScenePileBase* scene = world.AddScene("Temple", SceneJson(players));
        std::vector<std::string> ids;
        for (IPlayerBase* player : scene->GetHighestHPPlayers()) {
            ids.push_back(player->GetID());
        }
        EXPECT_EQ(ids, c.mExpected);
    }
}

TEST(ScenePileBaseTest, LPDifferenceIsOwnLPMinusEveryoneElses) {
    PileWorld world({.mVS = true, .mSeatCount = 3});
    ScenePileBase* scene =
        world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 1, 3), MaidJson(22, 1, 2)}),
                                            PlayerEntry("1002", {MaidJson(23, 1, 2)}),
                                            PlayerEntry("1003", {MaidJson(24, 1, 4)})}));
    EXPECT_EQ(scene->GetTotalLP(world.Owner()), 5);
    // Own LP is 3 + 2 = 5 and the others have 2 + 4 = 6, which gives -1. For Seat(2), player 1003,
    // it is 4 - (5 + 2) = -3.
    EXPECT_EQ(scene->GetLPDifference(world.Owner()), -1);
    EXPECT_EQ(scene->GetLPDifference(world.Seat(2)), 4 - 7);
}

// Both conditions must hold. In Market 5 is more than half of 9, and 9 is above two thirds of
// itself. In the Cold Palace 6 of 10 is more than half, but the total only equals the activation
// of 10; with 7 + 4 = 11 it is above.
TEST(ScenePileBaseTest, AdvantageNeedsMoreThanHalfAndATotalAboveTheActivation) {
    struct Case {
        const char* mName;
        const char* mScene;
        int mFirst;
        int mSecond;
        bool mFirstInAdvantage;
        bool mSecondInAdvantage;
    };
    // Market has no end-game skill (the activation is two thirds of the total); Cold Palace's end-game
    // skill activates at 10.
    const Case cases[] = {
        {"no end-game skill, 9 in all", "Market", 5, 4, true, false},
        {"activation equal to the total", "ColdPalace", 6, 4, false, false},
        {"total above the activation", "ColdPalace", 7, 4, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PileWorld world({.mVS = true});
        ScenePileBase* scene = world.AddScene(
            c.mScene, ordered_json{{"PlayerList", ordered_json::array({
                                                      PlayerEntry("1001", {MaidJson(21, c.mFirst)}),
                                                      PlayerEntry("1002", {MaidJson(22, c.mSecond)}),
                                                  })}});
        EXPECT_EQ(scene->IsPlayerInAdvantage(world.Owner()), c.mFirstInAdvantage);
        EXPECT_EQ(scene->IsPlayerInAdvantage(world.Seat(1)), c.mSecondInAdvantage);
    }
}

TEST(ScenePileBaseTest, GetPlayerCardsForAllForOneAndForAPlayerWithoutCards) {
    PileWorld world({.mVS = true, .mSeatCount = 3});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1002", {MaidJson(21, 3)}),
                                                               PlayerEntry("1001", {MaidJson(22, 3)})}));
    CardBase* first = Cards::CardUtil::GetCard("Card_21", world.Instance());
    CardBase* second = Cards::CardUtil::GetCard("Card_22", world.Instance());

    // Null asks for every player's cards, and they come in the order of the players in the JSON,
    // so 1002's card is first.
    EXPECT_EQ(scene->GetPlayerCards(nullptr), (std::vector<Cards::ICard*>{first, second}));
    EXPECT_EQ(scene->GetPlayerCards(world.Owner()), std::vector<Cards::ICard*>{second});
    PalaceTest::LogLines log;
    // Player 1003 has a seat but no entry on the scene. The answer is an empty list and a log
    // line, not an exception.
    EXPECT_TRUE(scene->GetPlayerCards(world.Seat(2)).empty());
    EXPECT_TRUE(log.Has({"Cannot find player 1003's cards from scene Temple_Owner"}));
    // The brackets hold the player ID, total HP and total LP; each card follows as type, level and
    // ID.
    EXPECT_EQ(scene->GetDebugInfo(),
              "Temple_Owner: [1002-3-2]: VSMaidCard 1 Card_21,;[1001-3-2]: VSMaidCard 1 Card_22,;");
}

TEST(ScenePileBaseTest, CardOwnerChangeMovesTheCardBetweenPlayers) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 6)})}));
    CardBase* card = Cards::CardUtil::GetCard("Card_21", world.Instance());

    // Changes the card's owner and its place in the card set together, with no Digest needed.
    // Player 1002 had no entry before, so one has to be created.
    scene->CardOwnerChange(card, world.Seat(1));

    EXPECT_EQ(card->GetCardOwner(), world.Seat(1));
    EXPECT_EQ(scene->GetTotalHP(world.Owner()), 0);
    EXPECT_EQ(scene->GetTotalHP(world.Seat(1)), 6);
    EXPECT_GT(world.Seat(1)->mStatsUpdates, 0) << "the key piles' status update runs";
}

// ---- entering and leaving ----

TEST(ScenePileBaseTest, AnotherSeatsFaceDownCardPlayedHereCountsForThatSeat) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple");
    // The owner's client is only waiting here; the other seat is the one that plays the card.
    world.StartOwnerWaitTurn(world.Seat(1),
                             {world.MakePhase("WaitPresent", {TurnBindFunctions::OnCardPresentEnd})});
    world.Deal(world.Seat(1), 5, "VSGeneralCard");
    const ClassicCardBaseInfo* record = ClassicCardInfoReader::GetCardInfo("VSGeneralCard", 1);

    // The acting seat's client sends the real record with the move.
    world.FireRawMove(world.Seat(1)->GetHandCardPile(), scene->GetID(),
                      {Actions::CardRawInfo{"Card_5", record}});
    world.Digest();

    CardBase* card = Cards::CardUtil::GetCard("Card_5", world.Instance());
    ASSERT_NE(card, nullptr);
    // The card must take its type from the record sent with the move, and its HP has to match that
    // record as well.
    EXPECT_EQ(card->GetRealType(), "VSGeneralCard");
    EXPECT_EQ(card->GetCardOwner(), world.Seat(1));
    EXPECT_EQ(scene->GetTotalHP(world.Seat(1)), record->mHP);
    EXPECT_TRUE(world.Seat(1)->GetHandCardPile()->GetPlayerCards(world.Seat(1)).empty());
}

TEST(ScenePileBaseTest, CardWithoutOwnerIsReportedAndNotCounted) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple");
    PalaceTest::LogLines log;
    // A card born leaving a deck has no owner until a hand gives it one.
    world.FireRawMove(world.Owner()->GetCardDeckPile(), scene->GetID(),
                      {Actions::CardRawInfo{"Card_30", ClassicCardInfoReader::GetCardInfo("VSMaidCard", 1)}});
    EXPECT_TRUE(log.Has({"Card_30", "enters scene Temple_Owner without an owner"}));
    EXPECT_EQ(scene->GetTotalHP(), 0);
    // No entry may be made for a missing owner, so the card set stays empty and not merely the
    // total at 0.
    EXPECT_TRUE(scene->GetCardSet().empty());
}

// A card whose owner changed without the scene hearing of it (not through CardOwnerChange) must still
// leave the scene when it moves away, or the totals would go on counting it.
TEST(ScenePileBaseTest, CardLeavingUnderAnotherOwnerIsStillTakenOff) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 6)})}));
    CardBase* card = Cards::CardUtil::GetCard("Card_21", world.Instance());
    // Changes only the card. The scene still lists it under 1001, while the card now names 1002 as
    // its owner.
    card->SetCardOwner(world.Seat(1));
    PalaceTest::LogLines log;

    scene->OnOneCardMove(card, world.Seat(1)->GetDiscardPile(), false);
    world.Digest();

    // Looking only under the current owner would miss the card, since 1002 has no entry. The
    // removal has to find it under 1001.
    EXPECT_FALSE(scene->HasCard(card));
    EXPECT_EQ(scene->GetTotalHP(), 0);
    EXPECT_TRUE(log.Has({"Remove scene card", "its owner 1002 has no cards on Temple_Owner"}));
}

TEST(ScenePileBaseTest, BuffSkillOfTheSceneRunsOnEntering) {
    PileWorld world({.mVS = true});
    ScenePileBase* barracks = world.AddScene("Barracks");
    world.StartOwnerTurn({world.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd})});
    CardBase* guard = world.Deal(world.Owner(), 5, "VSGuardCard");
    // Read before the move, because entering the Barracks raises it by 2.
    const int before = guard->GetCardTotalHP();

    world.Owner()->GetHandCardPile()->OnOneCardMove(guard, barracks, false);
    world.Digest();

    EXPECT_EQ(guard->GetCardTotalHP(), before + 2) << "the Barracks drill military cards";
    // The scene's total has to include the buff, not just the HP the card had on entering.
    EXPECT_EQ(barracks->GetTotalHP(), before + 2);
}

TEST(ScenePileBaseTest, DiscardAllCardsEmptiesEveryPlayersEntry) {
    PileWorld world({.mVS = true});
    // 1001 appears twice and the later entry replaces the first, so the scene holds only Card_24
    // and Card_23, one for each player.
    ScenePileBase* scene =
        world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 3), MaidJson(22, 4)}),
                                            PlayerEntry("1002", {MaidJson(23, 5)}),
                                            PlayerEntry("1001", {MaidJson(24, 2)})}));
    CardBase* owners = Cards::CardUtil::GetCard("Card_24", world.Instance());
    CardBase* others = Cards::CardUtil::GetCard("Card_23", world.Instance());
    EngineActionQueueManager* queues = world.Instance()->GetActionManager();
    const std::size_t serverBefore = queues->PendingToServerActionCount();
    // Drops what the setup recorded, so that index 0 below means the first thing shown by the
    // discard.
    world.mTimeline.Clear();

    scene->DiscardAllCards();
    // One action goes out although the cards belong to two players.
    EXPECT_EQ(queues->PendingToServerActionCount(), serverBefore + 1)
        << "the move is sent to the other seats";
    world.Digest();

    EXPECT_EQ(scene->GetTotalHP(), 0);
    // The players' entries stay and only their card lists are emptied. Each card goes to its own
    // owner's discard pile.
    ASSERT_EQ(scene->GetCardSet().size(), 2u);
    for (const auto& entry : scene->GetCardSet()) {
        EXPECT_TRUE(entry.second.mCardList.empty());
    }
    EXPECT_TRUE(world.Owner()->GetDiscardPile()->HasCard(owners));
    EXPECT_TRUE(world.Seat(1)->GetDiscardPile()->HasCard(others));
    EXPECT_EQ(world.mTimeline.IndexOf("tip:Clean:Temple"), 0);
}

// ---- the settlement test ----

TEST(ScenePileBaseTest, SettlesWhenTheTotalReachesTheThreshold) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 7)}),
                                                               PlayerEntry("1002", {MaidJson(22, 4)})}));
    // Lowers the threshold from 20 to 12, so the starting total of 7 + 4 = 11 is just short of it.
    scene->GetScenePileCommonData().SetSettlementHP(12);
    auto present = world.MakePhase("Present", {TurnBindFunctions::OnCardPresentEnd});
    world.StartOwnerTurn({present});
    EXPECT_FALSE(scene->IsSettlement());
    EXPECT_FALSE(scene->CheckAndStartSettlement());
    EXPECT_EQ(world.mTimeline.IndexOf("phase:Confirm:Temple_Owner"), -1);

    CardBase* card = world.Deal(world.Owner(), 5, "VSMaidCard");
    // Brings the total to exactly 12, which shows that reaching the threshold is enough and it
    // need not be passed.
    card->SetCardHP(1);
    world.Owner()->GetHandCardPile()->OnOneCardMove(card, scene, false);
    world.Digest(1);

    EXPECT_EQ(scene->GetTotalHP(), 12);
    EXPECT_TRUE(scene->IsSettlement());
    EXPECT_GE(world.mTimeline.IndexOf("start:Confirm"), 0) << "the confirmation starts at once";
    EXPECT_EQ(present->GetPhaseState(), TurnPhaseBase::PhaseState::SuspendedToEnd)
        << "the interrupted phase is not resumed afterwards";
}

TEST(ScenePileBaseTest, WaitingSeatQueuesTheWaitForTheActingSeat) {
    PileWorld world({.mVS = true});
    // 20 HP equals the Temple's own settlement HP, so the scene is ready to settle without further
    // cards.
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1002", {MaidJson(21, 20)})}));
    world.StartOwnerWaitTurn(world.Seat(1),
                             {world.MakePhase("WaitPresent", {TurnBindFunctions::OnCardPresentEnd})});

    EXPECT_TRUE(scene->CheckAndStartSettlement());

    // The same check queues WaitConfirm in place of Confirm, because this client's seat is waiting
    // for 1002 to act. The player who processes the settlement is then the acting seat.
    EXPECT_GE(world.mTimeline.IndexOf("phase:WaitConfirm:Temple_Owner"), 0);
    EXPECT_EQ(world.mTimeline.IndexOf("phase:Confirm:Temple_Owner"), -1);
    EXPECT_EQ(world.mHooks->mSettlementProcessPlayer, world.Seat(1));
}

TEST(ScenePileBaseTest, SceneTheTableLacksNeverSettles) {
    PileWorld world({.mVS = true});
    PalaceTest::LogLines log;
    ScenePileBase* scene = world.AddScene("NoSuchScene");
    // With no table entry there is no threshold to reach, so settlement stays off. The display
    // name falls back to the scene's ID, and there is no end-game skill.
    EXPECT_EQ(scene->GetSceneBaseInfo(), nullptr);
    EXPECT_FALSE(scene->IsSettlement());
    EXPECT_FALSE(scene->CheckAndStartSettlement());
    EXPECT_EQ(scene->GetDisplayName(), "NoSuchScene_Owner");
    EXPECT_EQ(scene->GetEndGameSkill(), nullptr);
}

// ---- the settlement reward ----

TEST(ScenePileBaseTest, SettlementRewardAddsHPShowsTheTipAndEndsTheWait) {
    struct Case {
        const char* mName;
        int mReward;
        bool mWithPlayer;
        // The player starts with 10 HP, so a reward of 5 gives 15. The other cases leave it at 10.
        int mExpectedHP;
        const char* mExpectedTip;
    };
    // With no player named, the reward value picks the tip: 0 reports a tie and -1 a missing
    // skill. With a player named, even a reward of 0 shows the reward tip.
    const Case cases[] = {
        {"reward", 5, true, 15, "tip:Reward:Temple_Owner:1002:5"},
        {"reward of zero", 0, true, 10, "tip:Reward:Temple_Owner:1002:0"},
        {"tie", 0, false, 10, "tip:STRING_PILE_SCENE_SETTLEMENT_NO_REWARD_HP_EQUAL:Temple"},
        {"no skill", -1, false, 10, "tip:STRING_PILE_SCENE_SETTLEMENT_NO_REWARD_NO_SKILL:Temple"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        PileWorld world({.mVS = true});
        ScenePileBase* scene = world.AddScene("Temple");
        // The turn stands in a phase that waits for the end of the reward, so the test can see
        // whether the action releases it.
        auto waiting = world.MakePhase("Settlement", {TurnBindFunctions::OnSceneSettlementHPRewardEnd});
        world.StartOwnerTurn({waiting});
        world.mTimeline.Clear();

        auto action = std::make_shared<Actions::SceneSettlementAction>(scene->GetID(), world.Instance());
        action->Init(c.mReward, c.mWithPlayer ? "1002" : "", scene->GetID());
        action->NeedClientDigest();
        world.Digest();

        EXPECT_EQ(world.Seat(1)->GetPlayerHP()->GetValue(), c.mExpectedHP);
        EXPECT_GE(world.mTimeline.IndexOf(c.mExpectedTip), 0);
        // The wait must end in every case, also when nobody gains HP, or the turn would stay in
        // this phase.
        EXPECT_EQ(waiting->mEndEvent, TurnBindFunctions::OnSceneSettlementHPRewardEnd);
    }
}

// ---- targeting ----

TEST(ScenePileBaseTest, TargetingTravelsAsAnActionAndSetsTheMark) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple");
    EngineActionQueueManager* queues = world.Instance()->GetActionManager();
    const std::size_t serverBefore = queues->PendingToServerActionCount();

    scene->OnTargeted(true, world.Owner());
    EXPECT_FALSE(scene->GetIsTargeted()) << "nothing changes before the action is digested";
    // Targeting is also sent to the server, and it is queued at once, before the local digest.
    EXPECT_EQ(queues->PendingToServerActionCount(), serverBefore + 1);
    world.Digest();
    EXPECT_TRUE(scene->GetIsTargeted());

    // Taking the mark off needs no player, and it goes through the same queued action.
    scene->OnTargeted(false, nullptr);
    world.Digest();
    EXPECT_FALSE(scene->GetIsTargeted());
    EXPECT_FALSE(scene->GetTargetable());
}

// ---- test-bed validation ----

TEST(ScenePileBaseTest, ValidationOfTheCardSet) {
    PileWorld world({.mVS = true});
    ScenePileBase* scene = world.AddScene("Temple", SceneJson({PlayerEntry("1001", {MaidJson(21, 3)})}));
    // The list holds card indexes, so 21 stands for Card_21.
    EXPECT_NO_THROW(scene->ValidateAttributes(ordered_json{{"mCardSet", {21}}}));
    // A plain try block is used because the message is checked as well as the type. FAIL returns
    // from the test by default and does not throw, so the handler below does not catch it.
    try {
        scene->ValidateAttributes(ordered_json{{"mCardSet", {21, 99}}});
        FAIL() << "a card that is not on the scene must fail the check";
    } catch (const LocalTestFailure& failure) {
        // The message has to name the attribute, the scene and the card that is absent. Card_21 is
        // on the scene, so only Card_99 can cause the failure.
        EXPECT_NE(std::string(failure.what()).find("mCardSet [Temple_Owner: "), std::string::npos)
            << failure.what();
        EXPECT_NE(std::string(failure.what()).find("doesn't have Card_99"), std::string::npos)
            << failure.what();
    }
}

} // namespace
