#include "engine/cards/classic/CardOnCardRules.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace GameplayEngine;
namespace Rules = GameplayEngine::CardOnCardRules;

// A card record of the test's own making: class, hit points and attack are all the rules read.
ClassicCardBaseInfo Record(const std::string& cardClass, int hp, int attack = 0) {
    ClassicCardBaseInfo record;
    record.mCardType = CardClassFullName(cardClass);
    record.mHP = hp;
    record.mAttack = attack;
    return record;
}

// The skill card of every case: the General's attack 3 and recovery 1.
constexpr int ATTACK = 3;
constexpr int RECOVER = 1;

struct BeheadCase {
    const char* mName;
    const char* mClass;
    int mHP;
    int mSourceChange;
    int mTargetChange;
    bool mAccepted;
};

void PrintTo(const BeheadCase& c, std::ostream* out) {
    *out << c.mName;
}

class BeheadAcceptance : public ::testing::TestWithParam<BeheadCase> {};

TEST_P(BeheadAcceptance, AcceptsOnlyTheChangesTheBeheadedCardAllows) {
    const BeheadCase& c = GetParam();
    const ClassicCardBaseInfo beheaded = Record(c.mClass, c.mHP, 3);
    EXPECT_EQ(Rules::IsAcceptedBehead(ATTACK, RECOVER, beheaded, c.mSourceChange, c.mTargetChange),
              c.mAccepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeheadAcceptance,
    ::testing::Values(BeheadCase{"StrongCardCostsTheTargetTheAttack", "DukeCard", 5, 0, -3, true},
                      BeheadCase{"StrongCardIsNoWeakOne", "DukeCard", 5, 1, 0, false},
                      BeheadCase{"WeakCardCostsTheTargetNothing", "BaronCard", 4, 0, -3, false},
                      BeheadCase{"WeakCardGivesTheSourceTheRecovery", "BaronCard", 4, 1, 0, true},
                      BeheadCase{"WeakCardGivesExactlyTheRecovery", "BaronCard", 4, 0, 0, false},
                      BeheadCase{"KingTurnsOnTheSource", "KingCard", 10, -6, 0, true},
                      BeheadCase{"KingTakesMoreThanTheAttack", "KingCard", 10, -3, 0, false},
                      // Any card of the King's hit points is accepted with the King's outcome; for a card
                      // that is not the King that outcome is no change to the source.
                      BeheadCase{"TenPointCardCountsAsAKing", "GeneralCard", 10, 0, 0, true},
                      BeheadCase{"TenPointCardWithoutTheKingsOutcome", "GeneralCard", 10, 1, 0, false}),
    [](const ::testing::TestParamInfo<BeheadCase>& info) { return std::string(info.param.mName); });

struct InspectCase {
    const char* mName;
    int mHP;
    int mTargetChange;
    bool mAccepted;
};

void PrintTo(const InspectCase& c, std::ostream* out) {
    *out << c.mName;
}

class InspectAcceptance : public ::testing::TestWithParam<InspectCase> {};

TEST_P(InspectAcceptance, AcceptsOnlyTheTargetChangeTheInspectedCardAllows) {
    const InspectCase& c = GetParam();
    EXPECT_EQ(Rules::IsAcceptedInspect(ATTACK, Record("MinisterCard", c.mHP), c.mTargetChange), c.mAccepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectAcceptance,
                         ::testing::Values(InspectCase{"FourPointsCostTheAttack", 4, -3, true},
                                           InspectCase{"FourPointsAreNoMiss", 4, 0, false},
                                           InspectCase{"ThreePointsChangeNothing", 3, 0, true},
                                           InspectCase{"ThreePointsCostNothing", 3, -3, false}),
                         [](const ::testing::TestParamInfo<InspectCase>& info) {
                             return std::string(info.param.mName);
                         });

// Whatever card the server works a use out on, the using client accepts the server's changes: the two
// sides cannot drift apart. The King is taken at its own 10 hit points only: the client knows the King's
// outcome by those points, the server by the class.
TEST(CardOnCardRules, EveryServerOutcomeIsAcceptedByTheClient) {
    const auto accepts = [](const ClassicCardBaseInfo& card) {
        const Rules::Outcome behead = Rules::BeheadOutcome(ATTACK, RECOVER, card);
        EXPECT_TRUE(
            Rules::IsAcceptedBehead(ATTACK, RECOVER, card, behead.mSourceChange, behead.mTargetChange));
        const Rules::Outcome inspect = Rules::InspectOutcome(ATTACK, RECOVER, card);
        EXPECT_TRUE(Rules::IsAcceptedInspect(ATTACK, card, inspect.mTargetChange));
    };
    for (const char* cardClass : {"MaidCard", "BaronCard", "DukeCard", "GeneralCard"}) {
        for (int hp = 1; hp <= Rules::BEHEAD_KING_HP; ++hp) {
            SCOPED_TRACE(std::string(cardClass) + " with " + std::to_string(hp) + " HP");
            accepts(Record(cardClass, hp, 2));
        }
    }
    SCOPED_TRACE("the King");
    accepts(Record("KingCard", Rules::BEHEAD_KING_HP, 3));
}

TEST(CardOnCardRules, TheServerOutcomesOfTheThresholdCards) {
    const Rules::Outcome strong = Rules::BeheadOutcome(ATTACK, RECOVER, Record("DukeCard", 5, 2));
    EXPECT_EQ(strong.mTargetChange, -ATTACK);
    EXPECT_EQ(strong.mSourceChange, RECOVER);
    const Rules::Outcome weak = Rules::BeheadOutcome(ATTACK, RECOVER, Record("BaronCard", 4, 2));
    EXPECT_EQ(weak.mTargetChange, 0);
    EXPECT_EQ(weak.mSourceChange, RECOVER);
    const Rules::Outcome king = Rules::BeheadOutcome(ATTACK, RECOVER, Record("KingCard", 10, 3));
    EXPECT_EQ(king.mTargetChange, -ATTACK);
    EXPECT_EQ(king.mSourceChange, -(ATTACK + 3));

    const Rules::Outcome hit = Rules::InspectOutcome(ATTACK, RECOVER, Record("MinisterCard", 4));
    EXPECT_EQ(hit.mTargetChange, -ATTACK);
    EXPECT_EQ(hit.mSourceChange, RECOVER);
    const Rules::Outcome miss = Rules::InspectOutcome(ATTACK, RECOVER, Record("MinisterCard", 3));
    EXPECT_EQ(miss.mTargetChange, 0);
    EXPECT_EQ(miss.mSourceChange, 0);
}

} // namespace
