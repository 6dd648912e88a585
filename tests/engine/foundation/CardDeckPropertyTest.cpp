#include "engine/foundation/CardDeckProperty.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/ClassicCardDeckProperty.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/foundation/GameDataTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;
using PalaceTest::FakeInstance;
using PalaceTest::LogLineCapture;

class CardDeckPropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameDataTest::ScopedLoader loader("basic");
        GameDataTest::LoadBasicTables();
    }
    void TearDown() override { GameDataTest::ForgetBasicTables(); }
};

TEST_F(CardDeckPropertyTest, DeckContentCountsRecordsCategoriesAndTotal) {
    const CardDeckInfoItem item(
        ordered_json::parse(R"x({"Minister_2": 3, "Maid_1": 2, "Minister_2": 1, "General_1": 4})x"), nullptr);
    const ClassicCardBaseInfo* minister = ClassicCardInfoReader::GetCardInfo("Minister", 2);
    const ClassicCardBaseInfo* maid = ClassicCardInfoReader::GetCardInfo("Maid", 1);

    EXPECT_EQ(item.mOwnerPlayer, nullptr);
    EXPECT_EQ(item.GetCardCount(minister), 1 + 0) << "a repeated JSON key keeps its last value";
    EXPECT_EQ(item.GetCardCount(maid), 2);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::OfficialCat), 1);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::PeopleCat), 2);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::MilitaryCat), 4);
    EXPECT_EQ(item.GetCategoryCount(CategoryName::RoyalCat), 0);
    EXPECT_EQ(item.mTotalCardCount, 7);
    ASSERT_EQ(item.mCardCountInfo.size(), 3u);
    EXPECT_EQ(item.mCardCountInfo[0].first, minister);
}

TEST_F(CardDeckPropertyTest, MalformedDeckContentIsRefused) {
    const std::vector<std::string> contents = {
        R"x({"Nobody_1": 2})x",   // not a card class
        R"x({"Minister_x": 2})x", // level is not a number
        R"x({"Minister": 2})x",   // no level
        R"x({"Minister_2": "two"})x", R"x([1, 2])x",
    };
    for (const std::string& content : contents) {
        const std::string failure =
            GameDataTest::FailureOf([&] { CardDeckInfoItem item(ordered_json::parse(content), nullptr); });
        EXPECT_NE(failure, "") << content;
    }
}

TEST_F(CardDeckPropertyTest, DeckPropertyKeepsCountAndContent) {
    FakeInstance instance("DeckInstance");
    std::vector<CardDeckInfoItem> items;
    items.emplace_back(ordered_json::parse(R"x({"Maid_1": 2})x"), nullptr);
    CardDeckProperty* deck =
        KeyDictHandler::Create<CardDeckProperty>("CardDeck", 40, std::move(items), &instance);

    EXPECT_EQ(instance.Registry().GetRegisteredComponent("CardDeck"), deck);
    EXPECT_EQ(deck->GetCount(), 40);
    ASSERT_EQ(deck->mCardDeckInfoItem.size(), 1u);
    EXPECT_EQ(deck->mCardDeckInfoItem[0].mTotalCardCount, 2);
    EXPECT_TRUE(instance.Registry().IsInRenderUpdateComponentDict("CardDeck"));
    EXPECT_FALSE(deck->Update());
    EXPECT_NO_THROW(deck->ValidateAttributes(ordered_json::parse(R"x({"mCount": 40})x")));
}

// The deck count of a Classic match, driven by the actions it listens to.
class ClassicCardDeckPropertyTest : public ::testing::Test {
protected:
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
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return deck;
    }
    // Digests the action as the match manager does: its target first, then the listeners.
    void Digest(const Actions::EngineActionPtr& action) { mInstance.Queues().HandleListener(action); }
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
    bool Marked() {
        const bool marked = mInstance.Registry().IsInRenderUpdateComponentDict("CardDeck");
        mInstance.Registry().ExtractRenderUpdateComponentList();
        return marked;
    }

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
    EXPECT_TRUE(log.Has("ClassicCardDeckProperty Handle Action: AddCardAction"));
    deck.reset();
    // A listener left behind would be a dangling pointer here.
    EXPECT_NO_THROW(Digest(AddCards("Player_Other", 1, "")));
    EXPECT_FALSE(mInstance.Registry().IsRegistered("CardDeck"));
}

} // namespace
