/*
 * Drives the deck count of a Classic match with card actions and checks the number it ends at and
 * whether it asks to be drawn again. A test builds a deck with a start count and fixed answers
 * about the match, passes an action through the queue manager, then reads the count and the
 * registry's render-update mark. The actions are addressed to players or to the gameplay manager,
 * and the deck hears them as a listener, so it must be alive when they are digested. Reading the
 * mark also clears it, so one step's mark does not leak into the next.
 */
#include "engine/cards/classic/ClassicCardDeckProperty.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/KeyDictHandler.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;

// The deck count of a Classic match, driven by the actions it listens to.
class ClassicCardDeckPropertyTest : public ::testing::Test {
protected:
    // Builds the deck under the fixed ID "CardDeck", so one deck has to be gone before the next is
    // made. The facts come from lambdas instead of a real match; one captures the fixture, which
    // therefore has to outlive the deck.
    std::unique_ptr<ClassicCardDeckProperty> MakeDeck(int count, bool separated) {
        auto deck = std::make_unique<ClassicCardDeckProperty>("CardDeck", count,
                                                              std::vector<CardDeckInfoItem>(), &mInstance);
        ClassicCardDeckProperty::MatchFacts facts;
        facts.mIsSeperatedDeck = [separated] { return separated; };
        facts.mOwnerPlayerID = [] { return std::string("Player_Owner"); };
        facts.mCardOwnerID = [this](ComponentBase* card) {
            return std::string(card == mOwnersCard ? "Player_Owner" : "Player_Other");
        };
        deck->SetMatchFacts(facts);
        // Drops the marks left by building the deck, so that Marked() reports what the action
        // under test caused.
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return deck;
    }
    // Digests the action as the match manager does: its target first, then the listeners.
    void Digest(const Actions::EngineActionPtr& action) { mInstance.Queues().HandleListener(action); }
    // The list entries stay default ones, as the cases depend on their number alone. An empty
    // origin stands for a deal by the server, a player ID for cards handed over by that player.
    Actions::EngineActionPtr AddCards(const std::string& target, int cards, const std::string& from) {
        auto action = std::make_shared<Actions::AddCardAction>(target, &mInstance);
        action->mFromTargetID = from;
        action->mCardList.resize(static_cast<std::size_t>(cards));
        return action;
    }
    Actions::EngineActionPtr HideCard(ComponentBase* card) {
        auto action = std::make_shared<Actions::HideCardAction>("ClassicGameplayManager", &mInstance);
        action->mHiddenCardID = card->GetPropertyID();
        action->mHiddenCard = card;
        return action;
    }
    // Taking the list out empties it, so a second call without a new action in between gives
    // false.
    bool Marked() {
        const bool marked = mInstance.Registry().IsInRenderUpdateComponentDict("CardDeck");
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return marked;
    }

    // Declared before the cards, because their initialisers create them in this instance.
    FakeInstance mInstance{"ClassicDeckInstance"};
    ComponentBase* mOwnersCard = KeyDictHandler::Create<PalaceTest::RecordingComponent>("Card_1", &mInstance);
    ComponentBase* mOthersCard = KeyDictHandler::Create<PalaceTest::RecordingComponent>("Card_2", &mInstance);
};

TEST_F(ClassicCardDeckPropertyTest, AddedCardsCountByDeckKindAndOrigin) {
    struct Case {
        const char* mName;
        bool mSeparated;
        const char* mTarget;
        int mCards;
        const char* mFrom;
        int mStart;
        int mExpected;
        bool mMarked;
    };
    // A shared deck pays for any server deal: 10 - 2 = 8, and 3 - 5 stops at 0. A separate deck
    // pays for its owner's draws, 10 - 3 = 7; another player's draw leaves 10 as it is but still
    // marks the deck, and lifts a count of -2 to 0.
    const std::vector<Case> cases = {
        {"SharedServerDeal", false, "Player_Other", 2, "", 10, 8, true},
        {"SharedGivenByPlayer", false, "Player_Other", 2, "Player_Owner", 10, 10, false},
        {"SharedNeverBelowZero", false, "Player_Owner", 5, "", 3, 0, true},
        {"SeparateOwnDraw", true, "Player_Owner", 3, "", 10, 7, true},
        {"SeparateOthersDraw", true, "Player_Other", 3, "", 10, 10, true},
        {"SeparateOthersDrawRaisesNegative", true, "Player_Other", 3, "", -2, 0, true},
    };
    for (const Case& c : cases) {
        auto deck = MakeDeck(c.mStart, c.mSeparated);
        Digest(AddCards(c.mTarget, c.mCards, c.mFrom));
        EXPECT_EQ(deck->GetCount(), c.mExpected) << c.mName;
        EXPECT_EQ(Marked(), c.mMarked) << c.mName;
    }
}

TEST_F(ClassicCardDeckPropertyTest, HiddenCardsCountByDeckKindAndOwner) {
    struct Case {
        const char* mName;
        bool mSeparated;
        bool mOwnersCard;
        int mExpected;
    };
    // Hiding one card takes 5 to 4, except when a separate deck sees another player's card hidden.
    const std::vector<Case> cases = {
        {"SharedOwner", false, true, 4},
        {"SharedOther", false, false, 4},
        {"SeparateOwner", true, true, 4},
        {"SeparateOther", true, false, 5},
    };
    for (const Case& c : cases) {
        auto deck = MakeDeck(5, c.mSeparated);
        Digest(HideCard(c.mOwnersCard ? mOwnersCard : mOthersCard));
        EXPECT_EQ(deck->GetCount(), c.mExpected) << c.mName;
        EXPECT_TRUE(Marked()) << c.mName;
    }

    // A hidden card may take the count below 0; the next server deal puts it back to 0.
    auto deck = MakeDeck(0, false);
    // Hiding has no lower bound: 0 - 1 = -1. The deal below would give -2, but dealing stops at 0.
    Digest(HideCard(mOthersCard));
    EXPECT_EQ(deck->GetCount(), -1);
    Digest(AddCards("Player_Other", 1, ""));
    EXPECT_EQ(deck->GetCount(), 0);
    deck.reset();
}

TEST_F(ClassicCardDeckPropertyTest, StopsListeningWhenDestroyed) {
    LogLineCapture log;
    auto deck = MakeDeck(5, false);
    Digest(AddCards("Player_Other", 1, ""));
    // Proves that the deck did listen before it was destroyed; without this the silence afterwards
    // would show nothing.
    EXPECT_TRUE(log.Has("ClassicCardDeckProperty Handle Action: AddCardAction"));
    deck.reset();
    // A listener left behind would be a dangling pointer here.
    EXPECT_NO_THROW(Digest(AddCards("Player_Other", 1, "")));
    EXPECT_FALSE(mInstance.Registry().IsRegistered("CardDeck"));
}

} // namespace
