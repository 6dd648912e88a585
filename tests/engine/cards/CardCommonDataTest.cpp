/*
 * Checks the timed states a card carries and the record that holds them next to the card's HP and
 * LP add-ons. The first half drives CardStateResetInfo alone: how a second request merges with a
 * stored point and count, how a reset counts down, and which JSON is accepted. The second half
 * builds CardCommonData from JSON text and follows the same rules through AddCardState and
 * ResetCardState, then through pile history and copying. States and reset points are numbers in
 * the JSON, so the expected strings pin those numbers as well as the key order.
 */
#include "engine/cards/CardCommonData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/cards/CardState.h"
#include "tests/engine/cards/CardTestSupport.h"
#include "tests/support/FakeInstance.h"

namespace CardTest {
namespace {

// ---- timed states ----

struct ResetInfoCase {
    // Also becomes the suffix of the generated test name, so it must be unique within the suite
    // and use only letters, digits and underscores.
    const char* mName;
    CardStateResetPoint mStoredPoint;
    int mStoredCount;
    CardStateResetPoint mRequestedPoint;
    int mRequestedCount;
    // Expected return value of AddResetInfo. In a refused row the two fields after it repeat the
    // stored point and count, because a refusal must change nothing.
    bool mAccepted;
    CardStateResetPoint mPointAfter;
    int mCountAfter;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failing row would show up as raw bytes.
void PrintTo(const ResetInfoCase& value, std::ostream* out) {
    *out << value.mName;
}

class CardStateResetInfoAddTest : public ::testing::TestWithParam<ResetInfoCase> {};

// A higher point replaces point and count together, a lower one is refused, and an equal one
// touches only the count.
TEST_P(CardStateResetInfoAddTest, ComparesResetPointsByNumber) {
    const ResetInfoCase& c = GetParam();
    CardStateResetInfo info(c.mStoredPoint, c.mStoredCount);
    // The call edits info in place, so the two checks below read the merged result from the same
    // object.
    EXPECT_EQ(info.AddResetInfo(c.mRequestedPoint, c.mRequestedCount), c.mAccepted);
    EXPECT_EQ(info.mCardStateResetPoint, c.mPointAfter);
    EXPECT_EQ(info.mCycleCount, c.mCountAfter);
}

// Points compare by their numbers, YourTurnEnd being 2 and YourPresentCardPhaseStart 3. From a
// stored 2 with count 4, a request for 3 with count 1 gives 3 and 1. A request for the same point
// with count 2 overwrites the 4 and does not sum to 6, while a count of 0 means one more cycle and
// gives 5. In the last row the larger count of 7 does not help the lower point.
INSTANTIATE_TEST_SUITE_P(
    Rules, CardStateResetInfoAddTest,
    ::testing::Values(ResetInfoCase{"LaterPointReplacesPointAndCount", CardStateResetPoint::YourTurnEnd, 4,
                                    CardStateResetPoint::YourPresentCardPhaseStart, 1, true,
                                    CardStateResetPoint::YourPresentCardPhaseStart, 1},
                      ResetInfoCase{"NewEntryTakesAnyPoint", CardStateResetPoint::Invalid, 0,
                                    CardStateResetPoint::CardPileStatusUpdate, 0, true,
                                    CardStateResetPoint::CardPileStatusUpdate, 0},
                      ResetInfoCase{"SamePointTakesANonZeroCount", CardStateResetPoint::YourTurnEnd, 4,
                                    CardStateResetPoint::YourTurnEnd, 2, true,
                                    CardStateResetPoint::YourTurnEnd, 2},
                      ResetInfoCase{"SamePointWithZeroAddsOneCycle", CardStateResetPoint::YourTurnEnd, 4,
                                    CardStateResetPoint::YourTurnEnd, 0, true,
                                    CardStateResetPoint::YourTurnEnd, 5},
                      ResetInfoCase{"EarlierPointIsRefused", CardStateResetPoint::YourPresentCardPhaseStart,
                                    3, CardStateResetPoint::YourTurnEnd, 7, false,
                                    CardStateResetPoint::YourPresentCardPhaseStart, 3}),
    [](const ::testing::TestParamInfo<ResetInfoCase>& info) { return std::string(info.param.mName); });

TEST(CardStateResetInfoTest, ARefusedRequestLogsBothPointNamesOnTheProcessLog) {
    // The capture has to exist before the refused call, since the line is written during
    // AddResetInfo.
    PalaceTest::LogLineCapture lines;
    CardStateResetInfo info(CardStateResetPoint::YourPresentCardPhaseStart, 0);
    info.AddResetInfo(CardStateResetPoint::YourTurnEnd, 0);
    const auto matching = lines.Matching("AddResetInfo passed, mCardStateResetPoint "
                                         "YourPresentCardPhaseStart is higher than resetPoint YourTurnEnd");
    // Stops the test here when nothing matched, because front() on an empty vector is undefined.
    ASSERT_EQ(matching.size(), 1u);
    EXPECT_NE(matching.front().find("[DEFAULT]"), std::string::npos) << matching.front();
}

// The stored count is the number of extra resets to survive: a count of 1 gives CountUpdated at
// the first matching point and Success only at the second. A reset at a different point returns
// Invalid and leaves the count as it was.
TEST(CardStateResetInfoTest, TryResetCountsDownAtItsOwnPointOnly) {
    CardStateResetInfo info(CardStateResetPoint::YourTurnEnd, 1);
    EXPECT_EQ(info.TryReset(CardStateResetPoint::CardPileStatusUpdate),
              CardStateResetInfo::ResetResult::Invalid);
    EXPECT_EQ(info.mCycleCount, 1);
    EXPECT_EQ(info.TryReset(CardStateResetPoint::YourTurnEnd), CardStateResetInfo::ResetResult::CountUpdated);
    EXPECT_EQ(info.mCycleCount, 0);
    EXPECT_EQ(info.TryReset(CardStateResetPoint::YourTurnEnd), CardStateResetInfo::ResetResult::Success);
}

TEST(CardStateResetInfoTest, JsonRoundTripAndRefusals) {
    const CardStateResetInfo info(CardStateResetPoint::YourTurnEnd, 3);
    // Comparing dumped text instead of parsed values also checks the key order, which an
    // ordered_json keeps.
    EXPECT_EQ(info.ToJsonData().dump(), R"({"ResetPoint":2,"CycleCount":3})");
    CardStateResetInfo back;
    back.InitFromJsonData(info.ToJsonData());
    EXPECT_EQ(back, info);
    EXPECT_EQ(info.DebugStr(), "P:YourTurnEnd C:3");

    // In turn: the point is missing, the point is text, the point number is outside the enum, the
    // count is a fraction, and the document is an array instead of an object.
    for (const char* bad :
         {R"({"CycleCount":3})", R"({"ResetPoint":"2","CycleCount":3})", R"({"ResetPoint":9,"CycleCount":3})",
          R"({"ResetPoint":2,"CycleCount":1.5})", "[]"}) {
        SCOPED_TRACE(bad);
        // Starts from values that no bad input contains, so a half-applied read would show. The
        // row with count 1.5 has a valid point 2, for example, and the target must still hold
        // point 1 afterwards.
        CardStateResetInfo target(CardStateResetPoint::CardPileStatusUpdate, 1);
        EXPECT_NE(FailureOf([&] { target.InitFromJsonData(ordered_json::parse(bad)); }), "");
        EXPECT_EQ(target, CardStateResetInfo(CardStateResetPoint::CardPileStatusUpdate, 1));
    }
}

// ---- card data ----

class CardCommonDataTest : public CardFixture {
protected:
    // Passes a null logger; the test about state logging builds its card with the instance's
    // logger instead.
    CardCommonData Data(const std::string& json) {
        return CardCommonData(ordered_json::parse(json), nullptr);
    }
};

TEST_F(CardCommonDataTest, WritesTheCardJsonKeysInOrderWithTheEmptyTextForNoStates) {
    CardCommonData data = Data(R"({"Index":12,"Type":"QueenCard","Level":2})");
    // The output order is fixed by the writer and not by the input, which named Index first. A
    // card without states writes an empty text here, not an empty array.
    EXPECT_EQ(data.ToJsonData().dump(),
              R"({"Type":"QueenCard","Level":2,"Index":12,"AddOnHP":0,"AddOnLP":0,"CardState":""})");
    data.AddCardHP(-3);
    data.AddCardLP(2);
    // Frozen is added first but written second: the entries come out by state number, 0 before 2,
    // whatever the order of insertion.
    data.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 1);
    data.AddCardState(CardState::FreshPresented, CardStateResetPoint::YourPresentCardPhaseStart, 0);
    EXPECT_EQ(data.ToJsonData().dump(),
              R"({"Type":"QueenCard","Level":2,"Index":12,"AddOnHP":-3,"AddOnLP":2,"CardState":[)"
              R"({"State":0,"ResetInfo":{"ResetPoint":3,"CycleCount":0}},)"
              R"({"State":2,"ResetInfo":{"ResetPoint":2,"CycleCount":1}}]})");
}

TEST_F(CardCommonDataTest, ACardReadBackFromItsJsonIsTheSameCard) {
    CardCommonData data = Data(R"({"Index":7,"Type":"QueenCard","Level":2})");
    data.AddCardHP(4);
    data.AddCardLP(-1);
    data.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 2);
    data.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 0);

    // Feeds the writer's output straight into the constructor, so reader and writer must agree on
    // each key, on negative add-ons and on both states.
    const CardCommonData back(data.ToJsonData(), nullptr);
    EXPECT_EQ(back.GetCardInfo(), ClassicCardInfoReader::GetCardInfo("QueenCard", 2));
    EXPECT_EQ(back.GetCardIndex(), 7);
    EXPECT_EQ(back.GetAddOnHP(), 4);
    EXPECT_EQ(back.GetAddOnLP(), -1);
    EXPECT_EQ(back.GetCardStateSet(), data.GetCardStateSet());
    EXPECT_EQ(back.ToJsonData(), data.ToJsonData());
}

TEST_F(CardCommonDataTest, AddOnsAndStatesAreReadOnlyWhenAddOnHPIsPresent) {
    // AddOnHP is the switch for the whole group. The LP of 4 and the Hidden state are well formed,
    // yet both are dropped because that key is absent.
    const CardCommonData withoutAddOn =
        Data(R"({"Index":1,"Type":"KingCard","AddOnLP":4,)"
             R"("CardState":[{"State":1,"ResetInfo":{"ResetPoint":1,"CycleCount":0}}]})");
    EXPECT_EQ(withoutAddOn.GetAddOnHP(), 0);
    EXPECT_EQ(withoutAddOn.GetAddOnLP(), 0);
    EXPECT_TRUE(withoutAddOn.GetCardStateSet().empty());

    // The empty text is what ToJsonData writes for a card without states, so the reader has to
    // take it where it otherwise expects an array.
    const CardCommonData emptyStates =
        Data(R"({"Index":1,"Type":"KingCard","AddOnHP":1,"AddOnLP":2,"CardState":""})");
    EXPECT_EQ(emptyStates.GetAddOnHP(), 1);
    EXPECT_EQ(emptyStates.GetAddOnLP(), 2);
    EXPECT_TRUE(emptyStates.GetCardStateSet().empty());

    // A later entry for a state replaces the earlier one.
    const CardCommonData twice = Data(R"({"Index":1,"Type":"KingCard","AddOnHP":0,"AddOnLP":0,"CardState":[)"
                                      R"({"State":2,"ResetInfo":{"ResetPoint":2,"CycleCount":5}},)"
                                      R"({"State":2,"ResetInfo":{"ResetPoint":1,"CycleCount":1}}]})");
    ASSERT_EQ(twice.GetCardStateSet().size(), 1u);
    // Reading does not merge entries as AddCardState does: that path would refuse point 1 after
    // point 2, whereas here the later entry wins with its own count.
    EXPECT_EQ(twice.GetCardStateSet().at(CardState::Frozen),
              CardStateResetInfo(CardStateResetPoint::CardPileStatusUpdate, 1));
}

TEST_F(CardCommonDataTest, MissingTypeAndLevelReadAsTheDefaultCard) {
    const CardCommonData noType = Data(R"({"Index":3})");
    EXPECT_EQ(noType.GetCardInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    // A missing Level counts as level 1, while a missing Type gives the default card.
    const CardCommonData noLevel = Data(R"({"Index":3,"Type":"QueenCard"})");
    EXPECT_EQ(noLevel.GetCardInfo(), ClassicCardInfoReader::GetCardInfo("QueenCard", 1));
    PalaceTest::LogLineCapture lines;
    // A type and level without a matching record do not throw; the card falls back to the default
    // record and the mismatch is logged.
    const CardCommonData unknownLevel = Data(R"({"Index":3,"Type":"QueenCard","Level":9})");
    EXPECT_EQ(unknownLevel.GetCardInfo(), ClassicCardBaseInfo::DEFAULT_CARD());
    EXPECT_TRUE(lines.Has("Invalid Card Type:QueenCard Level:9"));
}

// Index is required and must be an integer, and AddOnHP cannot stand alone or be text. The last
// three rows break a state entry: an unknown state number, no ResetInfo, and an entry that is no
// object.
TEST_F(CardCommonDataTest, MalformedCardJsonIsRefusedWithAClearError) {
    for (
        const char* bad :
        {R"({"Type":"KingCard"})", R"({"Index":"3"})", R"({"Index":3.5})", R"([1,2])",
         R"({"Index":3,"AddOnHP":1})", R"({"Index":3,"AddOnHP":"1","AddOnLP":0})",
         R"({"Index":3,"AddOnHP":1,"AddOnLP":0,"CardState":[{"State":7,"ResetInfo":{"ResetPoint":1,"CycleCount":0}}]})",
         R"({"Index":3,"AddOnHP":1,"AddOnLP":0,"CardState":[{"State":1}]})",
         R"({"Index":3,"AddOnHP":1,"AddOnLP":0,"CardState":[5]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(FailureOf([&] { Data(bad); }), "");
    }
}

TEST_F(CardCommonDataTest, InitFromJsonKeepsUnnamedStatesAndAFailedReadChangesNothing) {
    CardCommonData data = Data(R"({"Index":1,"Type":"KingCard"})");
    data.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 0);
    // Unlike the constructor's input, this JSON needs no Index. Its states are added to those
    // already held, so Frozen stays beside the new Hidden.
    data.InitFromJsonData(
        ordered_json::parse(R"({"AddOnHP":2,"AddOnLP":1,"CardState":[)"
                            R"({"State":1,"ResetInfo":{"ResetPoint":1,"CycleCount":0}}]})"));
    EXPECT_EQ(data.GetAddOnHP(), 2);
    EXPECT_TRUE(data.HasState(CardState::Frozen));
    EXPECT_TRUE(data.HasState(CardState::Hidden));

    // The second read starts with valid add-ons and a valid state and fails only at the last
    // entry. Equality with this snapshot therefore requires that the input is read completely
    // before anything is stored.
    const ordered_json before = data.ToJsonData();
    EXPECT_NE(
        FailureOf([&] {
            data.InitFromJsonData(ordered_json::parse(
                R"({"AddOnHP":9,"AddOnLP":9,"CardState":[{"State":0,"ResetInfo":{"ResetPoint":3,"CycleCount":0}},)"
                R"({"State":0,"ResetInfo":{"ResetPoint":"x","CycleCount":0}}]})"));
        }),
        "");
    EXPECT_EQ(data.ToJsonData(), before);
}

TEST_F(CardCommonDataTest, SetAndGetHitAndLoyaltyPointsThroughTheAddOns) {
    CardCommonData data = Data(R"({"Index":1,"Type":"QueenCard","Level":1})"); // HP 8, LP 3
    // Setting a total stores only the difference from the base: 10 - 8 leaves an add-on of 2.
    // GetCardHP returns that add-on and writes the total through its reference argument.
    EXPECT_TRUE(data.SetCardHP(10));
    int hp = 0;
    EXPECT_EQ(data.GetCardHP(hp), 2);
    EXPECT_EQ(hp, 10);
    // False means that nothing changed, as the total is already 10. Adding 0 further down answers
    // the same way.
    EXPECT_FALSE(data.SetCardHP(10));

    EXPECT_TRUE(data.SetCardLP(1));
    int lp = 0;
    // The add-on may be negative: 1 - 3 gives -2.
    EXPECT_EQ(data.GetCardLP(lp), -2);
    EXPECT_EQ(lp, 1);
    data.GetCardHP(hp);
    EXPECT_EQ(hp, 10) << "SetCardLP changes only LP";

    EXPECT_FALSE(data.AddCardHP(0));
    // The add-on goes from 2 to -10 and the total to 8 - 10 = -2, so neither is clamped at zero.
    EXPECT_TRUE(data.AddCardHP(-12));
    EXPECT_EQ(data.GetCardHP(hp), -10);
    EXPECT_EQ(hp, -2);
}

TEST_F(CardCommonDataTest, AStateAddedTwiceWithZeroCountNeedsAsManyResetsPlusOneToGo) {
    CardCommonData data = Data(R"({"Index":1,"Type":"KingCard"})");
    // The first add stores count 0; each repeat at the same point with a zero count adds one
    // cycle, giving 0, 1, 2.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(data.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0));
    }
    EXPECT_EQ(data.GetCardStateSet().at(CardState::Hidden).mCycleCount, 2);
    EXPECT_FALSE(data.ResetCardState(CardStateResetPoint::YourTurnEnd)) << "another point leaves it alone";
    // The count runs 2, 1, 0 and the third reset removes the state. ResetCardState returns true
    // both for a lowered count and for a removal, so HasState is needed to tell them apart.
    for (int reset = 1; reset <= 3; ++reset) {
        EXPECT_TRUE(data.HasState(CardState::Hidden)) << "before reset " << reset;
        EXPECT_TRUE(data.ResetCardState(CardStateResetPoint::CardPileStatusUpdate));
    }
    EXPECT_FALSE(data.HasState(CardState::Hidden));
}

TEST_F(CardCommonDataTest, AnEarlierPointDoesNotReplaceALaterOneButTheReverseDoes) {
    CardCommonData data = Data(R"({"Index":1,"Type":"KingCard"})");
    data.AddCardState(CardState::Frozen, CardStateResetPoint::YourPresentCardPhaseStart, 1);
    // The point decides before the count is looked at, so asking for 4 cycles does not get the
    // lower point in.
    EXPECT_FALSE(data.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 4));
    EXPECT_EQ(data.StateDebugStr(), "Frozen: P:YourPresentCardPhaseStart C:1,");

    CardCommonData reverse = Data(R"({"Index":2,"Type":"KingCard"})");
    reverse.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 4);
    EXPECT_TRUE(reverse.AddCardState(CardState::Frozen, CardStateResetPoint::YourPresentCardPhaseStart, 1));
    EXPECT_EQ(reverse.StateDebugStr(), "Frozen: P:YourPresentCardPhaseStart C:1,");
}

TEST_F(CardCommonDataTest, StateChangesAreLoggedOnTheInstanceLog) {
    PalaceTest::LogLineCapture lines;
    // Built directly and not through Data, because this card needs the instance's logger.
    CardCommonData data(ordered_json::parse(R"({"Index":1,"Type":"KingCard"})"), mInstance.GetLogger());
    data.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 1);
    // With a count of 1 the first reset only lowers it to 0 and the second removes the state,
    // which yields one log line of each kind.
    data.ResetCardState(CardStateResetPoint::CardPileStatusUpdate);
    data.ResetCardState(CardStateResetPoint::CardPileStatusUpdate);
    EXPECT_TRUE(lines.Has("AddState Hidden P:CardPileStatusUpdate C:1"));
    EXPECT_TRUE(lines.Has("Try reset card state Hidden at point CardPileStatusUpdate"));
    EXPECT_TRUE(lines.Has("CardState count updated with CardPileStatusUpdate: P:CardPileStatusUpdate C:0"));
    EXPECT_TRUE(lines.Has("Remove card state Hidden"));
}

TEST_F(CardCommonDataTest, OnlyAMoveFromAHandOntoAScenePileMarksTheCardFreshlyPresented) {
    // The cards' histories hand back the addresses of these piles, so the piles are declared first
    // and outlive the cards.
    RecordingPile deck("Deck");
    RecordingHandPile hand("Hand");
    RecordingScenePile scene("Scene");

    CardCommonData fromHand = Data(R"({"Index":1,"Type":"VSGeneralCard"})");
    fromHand.AddToNewPile(&hand);
    EXPECT_FALSE(fromHand.HasState(CardState::FreshPresented));
    // The pile entered before this one decides: the same step from a deck sets no state. The count
    // of 0 lets FreshPresented go at the first YourPresentCardPhaseStart.
    fromHand.AddToNewPile(&scene);
    EXPECT_EQ(fromHand.StateDebugStr(), "FreshPresented: P:YourPresentCardPhaseStart C:0,");

    CardCommonData fromDeck = Data(R"({"Index":2,"Type":"VSGeneralCard"})");
    fromDeck.AddToNewPile(&deck);
    fromDeck.AddToNewPile(&scene);
    EXPECT_FALSE(fromDeck.HasState(CardState::FreshPresented));

    // Index 0 is the newest pile and higher numbers go back in time. An index past the oldest
    // entry or below zero gives null instead of throwing.
    EXPECT_EQ(fromHand.GetCardPile(0), &scene);
    EXPECT_EQ(fromHand.GetCardPile(1), &hand);
    EXPECT_EQ(fromHand.GetCardPile(2), nullptr);
    EXPECT_EQ(fromHand.GetCardPile(-1), nullptr);
}

TEST_F(CardCommonDataTest, CopiedDataSharesHistoryAndStatesUntilTheStatesAreCleared) {
    RecordingPile deck("Deck");
    RecordingPile discard("Discard");
    CardCommonData original = Data(R"({"Index":4,"Type":"KingCard"})");
    original.AddCardHP(3);
    original.AddCardLP(1);
    original.AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 0);
    original.AddToNewPile(&deck);

    // Has no Type, so its record differs from the original's and the check below can tell that
    // only the dynamic part was copied.
    CardCommonData copy = Data(R"({"Index":4})");
    copy.CopyDynamicData(original);
    EXPECT_EQ(copy.GetCardInfo(), ClassicCardBaseInfo::DEFAULT_CARD()) << "the record stays the receiver's";
    EXPECT_EQ(copy.GetAddOnHP(), 3);
    EXPECT_EQ(copy.GetAddOnLP(), 1);
    copy.AddToNewPile(&discard);
    EXPECT_EQ(original.GetCardPile(0), &discard) << "one history for both objects";
    copy.AddCardState(CardState::Hidden, CardStateResetPoint::CardPileStatusUpdate, 0);
    EXPECT_TRUE(original.HasState(CardState::Hidden)) << "one state set for both objects";

    // Swaps in a fresh state set instead of emptying the shared one; emptying it would strip the
    // original card of its states too.
    copy.ClearDynamicStates();
    EXPECT_EQ(copy.GetAddOnHP(), 0);
    EXPECT_EQ(copy.GetAddOnLP(), 0);
    EXPECT_TRUE(copy.GetCardStateSet().empty());
    EXPECT_EQ(copy.GetCardPile(0), &discard) << "the history stays";
    EXPECT_TRUE(original.HasState(CardState::Frozen)) << "the cleared set is a new one";
}

} // namespace
} // namespace CardTest
