/*
 * Checks how a card filter decides which cards on a scene a player may pick. A filter starts from
 * its reset rules, takes extra rules from attribute texts or from direct writes to its public
 * fields, and is then asked about a card, a card's state, a player or a whole scene. Scene queries
 * join the card test and the player test, and they work on fake seats, cards and scenes held by
 * the fixture. Parsing is covered on both sides: words that are only reported and skipped, and
 * data errors that throw.
 */
#include "engine/cards/SceneCardSelectFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/QVException.h"
#include "tests/engine/cards/SkillTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace SkillTest {
namespace {

using Filter = SceneCardSelectFilter;
using PlayerType = SceneCardSelectFilter::UnAvailablePlayerType;

// Two seats as one client sees them: "me" is that client's owner seat.
class SceneCardSelectFilterTest : public ::testing::Test {
protected:
    // One test makes the filter raise QVException on purpose, and the worker is reached through a
    // static call, so the cleanup cannot be left to the fixture's own members.
    void TearDown() override { QVExceptionWorker::RestException(); }

    // The scene receives a plain pointer while mCards keeps ownership. Each card has its own
    // allocation, so the returned reference and the scene's pointer stay good when mCards grows.
    // Call order becomes scene order, which the ordering test relies on.
    FakeCard& AddCard(const std::string& id, CategoryName category, Gender gender, int hp,
                      IPlayerBase* owner) {
        mCards.push_back(
            std::make_unique<FakeCard>(id, MakeRecord(id + "Card", category, gender, hp), owner));
        mScene.mCards.push_back(mCards.back().get());
        return *mCards.back();
    }

    // Compares by ID in the order the filter returns the cards, so a wrong order fails as well as
    // a wrong choice.
    std::vector<std::string> SelectedIDs(const Filter& filter) {
        std::vector<std::string> ids;
        for (ICard* card : filter.GetSeletableCards(&mScene)) {
            ids.push_back(card->GetPropertyID());
        }
        return ids;
    }

    FakeSeat mMe{"1001", true};
    FakeSeat mOpponent{"1002", false};
    FakeScenePile mScene{"Court_1001"};
    std::vector<std::unique_ptr<FakeCard>> mCards;
};

// The ranges include their lower end and exclude their upper one: with 0 and 999, an HP of 0 or
// 998 passes while -1 and 999 fail. LP has the same upper end.
TEST_F(SceneCardSelectFilterTest, ResetStateExcludesHiddenCardsAndTheTopOfTheRanges) {
    struct Case {
        const char* mName;
        int mHP;
        int mLP;
        bool mHidden;
        bool mValid;
    };
    const Case cases[] = {
        {"hp 998 is the highest that passes", 998, 0, false, true},
        {"hp 999 is outside the range", 999, 0, false, false},
        {"hp 0 is inside", 0, 0, false, true},
        {"negative hp is outside", -1, 0, false, false},
        {"lp 998 passes", 5, 998, false, true},
        {"lp 999 fails", 5, 999, false, false},
        {"a hidden card fails", 5, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        FakeCard card("Card_1", MakeRecord("MaidCard", CategoryName::PeopleCat, Gender::FEMALE, 2),
                      &mOpponent);
        // Replaces the HP of 2 from the record, so the value of the case is what the range test
        // sees.
        card.SetCardHP(c.mHP);
        card.SetCardLP(c.mLP);
        if (c.mHidden) {
            card.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
        }
        EXPECT_EQ(Filter().IsCardValid(&card), c.mValid);
    }
}

TEST_F(SceneCardSelectFilterTest, HiddenCardFailsEvenWhenItsStateIsAmongTheOnlyAvailableOnes) {
    FakeCard card("Card_1", MakeRecord("MaidCard", CategoryName::PeopleCat), &mOpponent);
    card.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    Filter filter;
    // Hidden is now in both lists, because the reset state already has it among the unavailable
    // ones. The unavailable list wins.
    filter.mOnlyAvailableCardStates = {CardState::Hidden};
    EXPECT_FALSE(filter.IsCardValid(&card));

    // Without unavailable states the only-available list decides.
    filter.mUnAvailableCardStates.clear();
    EXPECT_TRUE(filter.IsCardStateValid(&card));
    FakeCard plain("Card_2", MakeRecord("MaidCard", CategoryName::PeopleCat), &mOpponent);
    // A card with no state matches nothing in a non-empty only-available list, so it fails. Once
    // that list is empty too, the same card passes.
    EXPECT_FALSE(filter.IsCardStateValid(&plain));
    filter.mOnlyAvailableCardStates.clear();
    EXPECT_TRUE(filter.IsCardStateValid(&plain));
}

TEST_F(SceneCardSelectFilterTest, MaximumHPSetFromASourceCardExcludesThatHP) {
    Filter filter;
    // The maximum is exclusive: 5 lets through an HP of 4 at most.
    filter.mMaxCardHP = 5;
    FakeCard equal("Card_1", MakeRecord("GuardCard", CategoryName::MilitaryCat, Gender::MALE, 5), &mOpponent);
    FakeCard lower("Card_2", MakeRecord("GuardCard", CategoryName::MilitaryCat, Gender::MALE, 4), &mOpponent);
    EXPECT_FALSE(filter.IsCardValid(&equal));
    EXPECT_TRUE(filter.IsCardValid(&lower));
    // The current HP counts, added HP included.
    lower.AddCardHP(1);
    // 4 from the record plus 1 added gives 5, which is the excluded maximum.
    EXPECT_FALSE(filter.IsCardValid(&lower));
}

TEST_F(SceneCardSelectFilterTest, AttributesFillCategoriesGendersAndPlayerType) {
    struct Case {
        const char* mName;
        std::vector<std::string> mItems;
        std::vector<CategoryName> mCats;
        std::vector<Gender> mGenders;
        // One value, not a list, so 'self,others' first sets self and then ends as others.
        PlayerType mPlayerType;
        std::string mAssertion;
    };
    // Category names lose the blanks around them, but gender letters do not: ' M' is reported with
    // its blank and skipped. Keys are case-sensitive, so unavailablecats adds nothing, and a value
    // is also read without quotes.
    const std::vector<Case> cases = {
        {"categories by name and number",
         {"UnAvailableCats:'SlaveCat,4'"},
         {CategoryName::SlaveCat, CategoryName::RoyalCat},
         {},
         PlayerType::none,
         ""},
        {"blanks around a category name are allowed",
         {"UnAvailableCats:' OfficialCat ,MilitaryCat'"},
         {CategoryName::OfficialCat, CategoryName::MilitaryCat},
         {},
         PlayerType::none,
         ""},
        {"gender letters",
         {"UnAvailableGenders:'M,N'"},
         {},
         {Gender::MALE, Gender::NEUTRAL},
         PlayerType::none,
         ""},
        {"an unknown gender letter is reported and skipped",
         {"UnAvailableGenders:'F,X'"},
         {},
         {Gender::FEMALE},
         PlayerType::none,
         "Unsupported genderKey X"},
        {"gender letters must match exactly",
         {"UnAvailableGenders:'F, M'"},
         {},
         {Gender::FEMALE},
         PlayerType::none,
         "Unsupported genderKey  M"},
        {"the last player word wins", {"UnAvailablePlayers:'self,others'"}, {}, {}, PlayerType::others, ""},
        {"an unknown player word is reported",
         {"UnAvailablePlayers:'Self'"},
         {},
         {},
         PlayerType::none,
         "Unsupported playerKey Self"},
        {"other keys and empty items are left alone",
         {"", "mRewardHP:30", "TargetPile:OppoHand", "unavailablecats:'RoyalCat'", "UnAvailablePlayers:self"},
         {},
         {},
         PlayerType::self,
         ""},
        {"lists from several items add up",
         {"UnAvailableCats:'PeopleCat'", "UnAvailableCats:'PeopleCat'"},
         {CategoryName::PeopleCat, CategoryName::PeopleCat},
         {},
         PlayerType::none,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Must exist before InitAttributes runs, or the reported text would not be captured.
        PalaceTest::LogLineCapture log;
        Filter filter;
        filter.InitAttributes(c.mItems, nullptr);
        EXPECT_EQ(filter.mUnAvailableCats, c.mCats);
        EXPECT_EQ(filter.mUnAvailableGenders, c.mGenders);
        EXPECT_EQ(filter.mUnAvailablePlayerType, c.mPlayerType);
        // An empty text means the log is not looked at, not that it has to be silent.
        if (!c.mAssertion.empty()) {
            EXPECT_TRUE(log.Has(c.mAssertion));
        }
        // Attributes never take the reset state's hidden rule away.
        EXPECT_EQ(filter.mUnAvailableCardStates, std::vector<CardState>{CardState::Hidden});
    }
}

// A category that cannot be read throws, unlike an unknown gender letter or player word, which is
// only reported. A key with no value after it throws as well.
TEST_F(SceneCardSelectFilterTest, MalformedCategoryOrMissingValueIsADataError) {
    for (const std::vector<std::string>& items : std::vector<std::vector<std::string>>{
             {"UnAvailableCats:'RoyalCats'"},
             {"UnAvailableCats:'royalcat'"},
             {"UnAvailableCats:'9'"},
             {"UnAvailableGenders"},
             {"UnAvailableCats"},
         }) {
        SCOPED_TRACE(items.front());
        // A new filter for each item, so nothing parsed before an earlier throw can affect the
        // next case.
        Filter filter;
        EXPECT_THROW(filter.InitAttributes(items, nullptr), QVException);
    }
}

TEST_F(SceneCardSelectFilterTest, CardTestsRunOnCategoryGenderStateAndRange) {
    Filter filter;
    filter.InitAttributes({"UnAvailableCats:'RoyalCat'", "UnAvailableGenders:'M'"}, nullptr);
    // Each refused card breaks exactly one rule: the royal card is female and the male card is
    // military. One broken rule is therefore enough to fail.
    FakeCard royal("Card_1", MakeRecord("QueenCard", CategoryName::RoyalCat, Gender::FEMALE), &mOpponent);
    FakeCard male("Card_2", MakeRecord("GuardCard", CategoryName::MilitaryCat, Gender::MALE), &mOpponent);
    FakeCard maid("Card_3", MakeRecord("MaidCard", CategoryName::PeopleCat, Gender::FEMALE), &mOpponent);
    EXPECT_FALSE(filter.IsCardValid(&royal));
    EXPECT_FALSE(filter.IsCardValid(&male));
    EXPECT_TRUE(filter.IsCardValid(&maid));
}

TEST_F(SceneCardSelectFilterTest, PlayerRulesAreRelativeToEachClientsOwnerSeat) {
    // The same scene as the owner's client and as the opponent's client sees it: the seat objects differ,
    // and so does which of them is the owner seat.
    FakeSeat otherClientMe{"1001", false};
    // The IDs match the first client's seats, but the owner flag is now on 1002.
    FakeSeat otherClientOpponent{"1002", true};
    FakeScenePile otherClientScene{"Court_1001"};
    FakeCard mine("Card_1", MakeRecord("MaidCard", CategoryName::PeopleCat, Gender::FEMALE), &mMe);
    FakeCard theirs("Card_2", MakeRecord("MaidCard", CategoryName::PeopleCat, Gender::FEMALE), &mOpponent);
    FakeCard mineThere("Card_1", MakeRecord("MaidCard", CategoryName::PeopleCat, Gender::FEMALE),
                       &otherClientMe);
    FakeCard theirsThere("Card_2", MakeRecord("MaidCard", CategoryName::PeopleCat, Gender::FEMALE),
                         &otherClientOpponent);
    mScene.mCards = {&mine, &theirs};
    otherClientScene.mCards = {&mineThere, &theirsThere};

    Filter filter;
    filter.InitAttributes({"UnAvailablePlayers:'self'"}, nullptr);
    // On this client 1001 is the owner seat, so 'self' removes Card_1.
    EXPECT_EQ(SelectedIDs(filter), std::vector<std::string>{"Card_2"});
    std::vector<std::string> there;
    for (ICard* card : filter.GetSeletableCards(&otherClientScene)) {
        there.push_back(card->GetPropertyID());
    }
    // The same filter now removes Card_2, because 1002 is the owner seat here. The rule must
    // follow the seat's owner flag and not a fixed player ID.
    EXPECT_EQ(there, std::vector<std::string>{"Card_1"});

    filter.mUnAvailablePlayerType = PlayerType::others;
    EXPECT_EQ(SelectedIDs(filter), std::vector<std::string>{"Card_1"});

    filter.mUnAvailablePlayerType = PlayerType::none;
    // The explicit player list works on its own, even when the player type excludes nobody.
    filter.mUnAvailablePlayers = {&mOpponent};
    EXPECT_TRUE(filter.IsPlayerValid(&mMe));
    EXPECT_FALSE(filter.IsPlayerValid(&mOpponent));
}

TEST_F(SceneCardSelectFilterTest, SelectableCardsKeepTheScenesOrderAndPassBothTests) {
    AddCard("A", CategoryName::PeopleCat, Gender::FEMALE, 3, &mOpponent);
    AddCard("B", CategoryName::RoyalCat, Gender::FEMALE, 8, &mOpponent);
    AddCard("C", CategoryName::SlaveCat, Gender::MALE, 2, &mMe);
    AddCard("D", CategoryName::OfficialCat, Gender::MALE, 4, &mOpponent)
        .AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    AddCard("E", CategoryName::MilitaryCat, Gender::MALE, 6, &mOpponent);

    Filter filter;
    filter.InitAttributes({"UnAvailablePlayers:'self'", "UnAvailableCats:'RoyalCat'"}, nullptr);
    // B falls to its category, C to its owner and D to its hidden state, which leaves A and E in
    // scene order.
    EXPECT_EQ(SelectedIDs(filter), (std::vector<std::string>{"A", "E"}));
    EXPECT_TRUE(filter.SceneHasSelectableCard(&mScene));

    // A has exactly 3 HP and E has 6, so the exclusive maximum removes both and the scene has
    // nothing left to select.
    filter.mMaxCardHP = 3;
    EXPECT_EQ(SelectedIDs(filter), std::vector<std::string>{});
    EXPECT_FALSE(filter.SceneHasSelectableCard(&mScene));
}

TEST_F(SceneCardSelectFilterTest, ResetRestoresTheRulesButKeepsThePlayerType) {
    Filter filter;
    filter.InitAttributes(
        {"UnAvailablePlayers:'others'", "UnAvailableCats:'RoyalCat'", "UnAvailableGenders:'F'"}, nullptr);
    filter.mUnAvailablePlayers = {&mMe};
    filter.mMaxCardHP = 3;
    filter.mMinCardLP = 2;
    // Lists and ranges go back to their defaults, but the player type survives. Code that reuses a
    // filter after Reset has to set the type itself if it wants another one.
    filter.Reset();
    EXPECT_TRUE(filter.mUnAvailableCats.empty());
    EXPECT_TRUE(filter.mUnAvailableGenders.empty());
    EXPECT_TRUE(filter.mUnAvailablePlayers.empty());
    EXPECT_EQ(filter.mUnAvailableCardStates, std::vector<CardState>{CardState::Hidden});
    EXPECT_EQ(filter.mMaxCardHP, 999);
    EXPECT_EQ(filter.mMinCardLP, 0);
    EXPECT_EQ(filter.mUnAvailablePlayerType, PlayerType::others);
}

} // namespace
} // namespace SkillTest
