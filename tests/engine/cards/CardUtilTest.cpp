/*
 * Checks CardUtil's helpers on small hands and lists whose answers can be worked out from the test
 * card table. Tests built on CardFixture make cards, change a card's HP or state or a skill's
 * fields, and compare the returned objects by pointer. CardUtilTest adds a seeded generator,
 * because a random choice must use up the same count of numbers on every instance. Twin generators
 * started from the same seeds show what the next draw will be, or what state should be left after
 * it.
 */
#include "engine/cards/CardUtil.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardBase.h"
#include "engine/cards/TempCard.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVMath.h"
#include "tests/engine/cards/CardTestSupport.h"

namespace CardTest {
namespace {

// ---- card IDs ----

TEST(CardUtilIDTest, IndexAndIDConvertBothWays) {
    EXPECT_EQ(CardUtil::GetCardIDFromIndex(12), "Card_12");
    EXPECT_EQ(CardUtil::GetCardIndexFromID(CardUtil::GetCardIDFromIndex(12)), 12);
    // The minus sign is read as part of the number, so a negative index is accepted.
    EXPECT_EQ(CardUtil::GetCardIndexFromID("Card_-3"), -3);
    EXPECT_EQ(CardUtil::GetCardIndexFromID("Card_7_Extra"), 7) << "the part up to the next underscore";
    // Each of these must raise: no underscore after Card, nothing after it, no digits, a letter
    // behind the digits, an empty part between two underscores, and a number too large for a
    // 32-bit int.
    for (const char* bad : {"Card12", "Card_", "Card_x", "Card_12x", "Card__4", "Card_99999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(FailureOf([&] { CardUtil::GetCardIndexFromID(bad); }), "");
    }
}

class CardUtilTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        // The fixed seed gives each test the same draws on every run, and lets a test start a twin
        // from the same numbers.
        mMath.RandInit(12345, 0, 0, 0);
        mInstance.SetMath(&mMath);
    }
    void TearDown() override {
        // mMath belongs to this derived class and is destroyed before the base's mInstance, so the
        // instance must drop its pointer first.
        mInstance.SetMath(nullptr);
        CardFixture::TearDown();
    }

    // A card whose total HP is the given value.
    CardBase* CardWithHP(const char* type, int index, int totalHP, bool hidden = false) {
        CardBase* card = MakeCard(type, index);
        // Replaces the HP from the table, which is 5 for VSGeneralCard. Negative totals are used
        // too.
        card->SetCardHP(totalHP);
        if (hidden) {
            card->AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
        }
        return card;
    }

    // The draw the instance's generator would make next, from a twin with the same state.
    int NextDraw(int count) {
        // Drawing from mMath itself would move its state and spoil the forecast, so the four seed
        // words are copied and the copy is drawn. The forecast holds for one draw with the same
        // count; any draw in between makes it stale.
        std::uint32_t x = 0, y = 0, z = 0, w = 0;
        mMath.GetRandSeeds(x, y, z, w);
        QVMath twin(&mInstance);
        twin.RandInit(x, y, z, w);
        return twin.RandNext(0, count);
    }

    // Compares the generator's whole state, which shows a missing or extra draw even when the
    // chosen card would be the same.
    ordered_json Seeds() const { return mMath.GetRandSeedsJson(); }

    QVMath mMath{&mInstance};
};

// ---- random visible card ----

TEST_F(CardUtilTest, ARandomCardSkipsHiddenCardsGoingRoundTheList) {
    // Find a seed state whose next draw picks the last of three cards, then hide it: the walk wraps to the
    // first card.
    int draw = NextDraw(3);
    while (draw != 2) {
        // Spends one number to reach another state. The loop stops with 2 forecast but not yet
        // drawn, so GetRandomCard is the one to draw it.
        mMath.RandNext(0, 100);
        draw = NextDraw(3);
    }
    std::vector<ICard*> cards = {CardWithHP("VSGeneralCard", 1, 5), CardWithHP("VSGeneralCard", 2, 5),
                                 CardWithHP("VSGeneralCard", 3, 5, true)};
    // The draw gives position 2, which is hidden, and the next step is (2 + 1) % 3 = 0.
    EXPECT_EQ(CardUtil::GetRandomCard(cards, &mInstance), cards[0]);

    // The call above used up the forecast number, so a new forecast is needed for the second
    // round.
    draw = NextDraw(3);
    cards[static_cast<std::size_t>(draw)]->AddCardState(CardState::Hidden,
                                                        CardStateResetPoint::CardPileStatusUpdate, 0);
    ICard* expected = nullptr;
    // Repeats the expected walk by hand. If the draw is 1, cards 1 and 2 are hidden and the walk
    // ends at card 0. At most two of the three cards are hidden, so a visible one always turns up.
    for (int i = 0; i < 3 && expected == nullptr; ++i) {
        ICard* candidate = cards[static_cast<std::size_t>((draw + i) % 3)];
        expected = candidate->HasState(CardState::Hidden) ? nullptr : candidate;
    }
    EXPECT_EQ(CardUtil::GetRandomCard(cards, &mInstance), expected);
}

TEST_F(CardUtilTest, ARandomCardDrawsOneNumberEvenWhenNoCardQualifies) {
    std::vector<ICard*> hidden = {CardWithHP("VSGeneralCard", 1, 5, true),
                                  CardWithHP("VSGeneralCard", 2, 5, true)};
    QVMath twin(&mInstance);
    // The same seed as in SetUp, so the states match as long as making the cards draws nothing.
    twin.RandInit(12345, 0, 0, 0);

    EXPECT_EQ(CardUtil::GetRandomCard(hidden, &mInstance), nullptr);
    // One draw over the list's size of 2, although both cards are hidden: skipping hidden cards
    // must not cost further draws.
    twin.RandNext(0, 2);
    EXPECT_EQ(Seeds(), twin.GetRandSeedsJson());

    EXPECT_EQ(CardUtil::GetRandomCard({}, &mInstance), nullptr);
    // The twin is carried on, not restarted, so this comparison covers both calls: two draws in
    // all.
    twin.RandNext(0, 0);
    EXPECT_EQ(Seeds(), twin.GetRandSeedsJson()) << "an empty list draws too, keeping every instance in step";
}

// ---- highest HP ----

TEST_F(CardUtilTest, TheHighestHPCardsAreEveryVisibleCardOfTheBestTotalInListOrder) {
    CardBase* three = CardWithHP("VSGeneralCard", 1, 3);
    CardBase* fiveA = CardWithHP("VSKingCard", 2, 5);
    CardBase* fiveB = CardWithHP("VSMaidCard", 3, 5);
    CardBase* hiddenNine = CardWithHP("VSGeneralCard", 4, 9, true);
    // The hidden 9 neither wins nor raises the bar for the others. The visible best is 5, and both
    // cards that have it are returned, whatever their class.
    EXPECT_EQ(CardUtil::GetMaxHPCards({three, fiveA, hiddenNine, fiveB}),
              (std::vector<VSCardBase*>{dynamic_cast<VSCardBase*>(fiveA), dynamic_cast<VSCardBase*>(fiveB)}));

    CardBase* minusOne = CardWithHP("VSGeneralCard", 5, -1);
    CardBase* minusTwo = CardWithHP("VSGeneralCard", 6, -2);
    // A negative total can still win: -1 is chosen here and -2 is dropped.
    EXPECT_EQ(CardUtil::GetMaxHPCards({minusTwo, minusOne}),
              std::vector<VSCardBase*>{dynamic_cast<VSCardBase*>(minusOne)});
    EXPECT_TRUE(CardUtil::GetMaxHPCards({minusTwo}).empty()) << "below -1 is never chosen";
    EXPECT_TRUE(CardUtil::GetMaxHPCards({}).empty());
}

// ---- results ----

TEST_F(CardUtilTest, AHandResultSumsTheBestTwoCardsAndSortsTheHand) {
    CardBase* king = MakeCard("KingCard", 1);   // HP 10
    CardBase* maid = MakeCard("MaidCard", 2);   // HP 2
    CardBase* queen = MakeCard("QueenCard", 3); // HP 8
    king->AddCardHP(5);                         // results use the static HP, not the add-on
    std::vector<ICard*> hand = {maid, king, queen};
    const ResultSetProperty result = CardUtil::GetHandCardResult(hand, {});
    // King 10 plus queen 8. The maid's 2 is left out as the third card, and counting the king's
    // extra 5 would give 23.
    EXPECT_EQ(result.mResultHP, 18);
    EXPECT_EQ(result.mResultTP, 0);
    EXPECT_FALSE(result.mIsWinner);
    // The caller's own vector is reordered, from maid, king, queen to the highest result first, so
    // code that relies on the old order must keep a copy.
    EXPECT_EQ(hand, (std::vector<ICard*>{king, queen, maid}));
    ASSERT_NE(maid->GetResultSet(), nullptr);
    EXPECT_EQ(maid->GetResultSet()->mResultHP, 2) << "every card shows its result";

    // With fewer than two cards the sum takes what there is: 8 for the queen alone and 0 for an
    // empty hand.
    std::vector<ICard*> one = {queen};
    const ResultSetProperty single = CardUtil::GetHandCardResult(one, {});
    EXPECT_EQ(single.mResultHP, 8);
    EXPECT_EQ(single.mResultTP, 0);

    std::vector<ICard*> none;
    const ResultSetProperty empty = CardUtil::GetHandCardResult(none, {});
    EXPECT_EQ(empty.mResultHP, 0);
    EXPECT_EQ(empty.mResultTP, 0);
}

TEST_F(CardUtilTest, WithRevealSkillsTheFirstSkillDecidesEveryCardOfTheHand) {
    auto* low = Skill<CardTestRevealSkill>("TRevealLow");
    auto* high = Skill<CardTestRevealSkill>("TRevealHigh");
    low->mResultHP = 1;
    low->mResultTP = 1;
    high->mResultHP = 20;
    high->mResultTP = 3;
    std::vector<ICard*> hand = {MakeCard("KingCard", 1), MakeCard("MaidCard", 2), MakeCard("QueenCard", 3)};
    const ResultSetProperty result = CardUtil::GetHandCardResult(hand, {high, low});
    // The skill high stands first in the list, so each card counts 20 and 3 and the best two make
    // 40 and 6. The 1 and 1 of low are not used for any card, and the third card adds nothing.
    EXPECT_EQ(result.mResultHP, 40);
    EXPECT_EQ(result.mResultTP, 6);
}

TEST_F(CardUtilTest, RevealSkillsComeActiveOnlyAndByPriorityKeepingCardOrderOnTies) {
    auto* low = Skill<CardTestRevealSkill>("TRevealLow");
    auto* high = Skill<CardTestRevealSkill>("TRevealHigh");
    low->SetPriority(1);
    high->SetPriority(5);
    CardBase* general = MakeCard("GeneralCard", 1);     // TRevealLow
    CardBase* physician = MakeCard("PhysicianCard", 2); // TRevealHigh
    CardBase* baron = MakeCard("BaronCard", 3);         // THold, then TRevealLow
    CardBase* king = MakeCard("KingCard", 4);           // no skills

    EXPECT_EQ(CardUtil::GetRevealSkill(baron, &mInstance), low)
        << "the first reveal skill, past the hold skill";
    EXPECT_EQ(CardUtil::GetRevealSkill(king, &mInstance), nullptr);
    // Priority 5 goes before 1. The general and the baron share the TRevealLow object, which is
    // listed once for each of them, while the king adds no entry.
    EXPECT_EQ(CardUtil::GetRevealSkillList({general, physician, baron, king}, &mInstance),
              (std::vector<IRevealSkill*>{high, low, low}));
    EXPECT_TRUE(CardUtil::GetRevealSkillList({king}, &mInstance).empty());
    EXPECT_TRUE(CardUtil::GetRevealSkillList({}, &mInstance).empty());

    // The physician's skill is left out altogether; no null entry marks its place.
    high->mActive = false;
    EXPECT_EQ(CardUtil::GetRevealSkillList({general, physician}, &mInstance),
              std::vector<IRevealSkill*>{low});
}

TEST_F(CardUtilTest, AResultWithoutRevealSkillIsTheStaticHPWithNoPoints) {
    CardBase* queen = MakeCard("QueenCard", 1);
    queen->AddCardHP(4);
    const ResultSetProperty result = CardUtil::CreateResultSet(queen, {});
    // The table's 8 for level 1; 12 would mean that the added 4 was counted.
    EXPECT_EQ(result.mResultHP, 8);
    EXPECT_EQ(result.mResultTP, 0);
    EXPECT_FALSE(result.mIsWinner);
}

// ---- hold skills ----

TEST_F(CardUtilTest, TheFirstHoldSkillThatAcceptsTheConditionFires) {
    CardBase* baron = MakeCard("BaronCard", 1);
    CardBase* king = MakeCard("KingCard", 2);
    auto* hold = Skill<CardTestHoldSkill>("THold");
    CardPileHoldSkillCondition condition(baron);

    PalaceTest::LogLineCapture lines;
    // Looking a skill up does not fire it: mFired is 1 after this call and the next, so only
    // CheckAndExcuteHoldSkill ran the handler.
    EXPECT_EQ(CardUtil::GetHoldSkill(&mInstance, condition), hold);
    EXPECT_TRUE(CardUtil::CheckAndExcuteHoldSkill(&mInstance, condition));
    EXPECT_EQ(hold->mFired, 1);
    EXPECT_TRUE(lines.Has("Found HoldSkill CardTestHoldSkill, with condition CardPileHoldSkillCondition"));

    // Two ways to get false follow: a hold skill that refuses the condition, and a card that has
    // no hold skill. Neither may raise mFired.
    hold->mHolds = false;
    EXPECT_FALSE(CardUtil::CheckAndExcuteHoldSkill(&mInstance, condition));
    CardPileHoldSkillCondition kingCondition(king);
    EXPECT_FALSE(CardUtil::CheckAndExcuteHoldSkill(&mInstance, kingCondition));
    EXPECT_EQ(hold->mFired, 1);
}

TEST_F(CardUtilTest, ATemporaryCardAsksTheHoldSkillsOfItsRecord) {
    // Made straight from the table record, without MakeCard or an index, so the skill must be
    // found through the record's own skill IDs.
    TempCard baron(ClassicCardInfoReader::GetCardInfo("BaronCard", 1), &mInstance);
    CardPileHoldSkillCondition condition(&baron);
    EXPECT_EQ(CardUtil::GetHoldSkill(&mInstance, condition), Skill<CardTestHoldSkill>("THold"));
}

// ---- look-ups ----

TEST_F(CardUtilTest, GetCardFindsOnlyRegisteredCards) {
    CardBase* king = MakeCard("KingCard", 1);
    // Takes an ID that looks like a card's, yet the object is no card: the look-up must check the
    // type and give null, just as for the unused Card_3.
    PalaceTest::RecordingComponent notACard("Card_2", &mInstance);
    EXPECT_EQ(CardUtil::GetCard("Card_1", &mInstance), king);
    EXPECT_EQ(CardUtil::GetCard("Card_2", &mInstance), nullptr);
    EXPECT_EQ(CardUtil::GetCard("Card_3", &mInstance), nullptr);
    // A null instance is a permitted argument and gives null.
    EXPECT_EQ(CardUtil::GetCard("Card_1", nullptr), nullptr);
}

TEST_F(CardUtilTest, DisplayNamesFollowTheCardRegisteredNowUnderEachID) {
    // The keys are STRING_ plus the card's class name; a face-down card is shown with the
    // STRING_DefaultCard text.
    MessageReader::InitStringResources("Key,Text,Type\n"
                                       "STRING_KingCard,King,NORMAL\n"
                                       "STRING_QueenCard,Queen,NORMAL\n"
                                       "STRING_DefaultCard,Hidden card,NORMAL\n",
                                       "CardTestTexts.csv");
    CardBase* king = MakeCard("KingCard", 1);
    CardBase* queen = MakeCard("QueenCard", 2);
    // The queen goes face down after the list was made: the list still holds the queen's old object.
    CardUtil::ApplyEnterSwap(queen, true, &mInstance);
    // The name for Card_2 comes from the object now registered under that ID. Taking it from the
    // pointer in the list would print Queen and give away a face-down card.
    EXPECT_EQ(CardUtil::GetCardListNameString({king, queen}, &mInstance), "King, Hidden card");
    EXPECT_EQ(CardUtil::GetCardListNameString({}, &mInstance), "");
}

} // namespace
} // namespace CardTest
