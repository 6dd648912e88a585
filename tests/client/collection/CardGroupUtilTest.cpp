/*
 * Exercises CardGroupUtil over a small card table built by each test: proposing leader sets,
 * checking a group against the rules, filtering cards, and building a full group at random. The
 * fixture keeps two linked stores, records by type id and owned cards by uuid, and a card is
 * normally owned only after its record has been added. Its helpers pass the owned list and a
 * lookup over the records into the calls under test, so most rules run without the engine's table.
 * Tests of the first group, the stored tab and the current group work on the DataCtr singleton
 * instead. The last test builds groups from the engine's own records and puts them through the
 * same check.
 */
#include "client/collection/CardGroupUtil.h"

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using namespace PalaceClient;
using GameplayEngine::CategoryName;
using GameplayEngine::ClassicCardBaseInfo;
using GameplayEngine::LeaderCardBaseInfo;

// A small card table of its own: leaders with chosen needs and strengths, and plain cards by category.
class CardGroupUtilTest : public ClientFixture {
protected:
    // Adds a leader record and returns its type id; nothing is owned until Own() is called with
    // that id. The cardClass text ends up in mCardType, so two records made with the same text
    // count as one class. Leaders are themselves RoyalCat, yet they do not fill a RoyalCat need:
    // ValidityAndTips counts one such card when L stands beside r1.
    int Leader(const std::string& cardClass, int level, int hp, std::map<CategoryName, int> needs) {
        auto record = std::make_unique<LeaderCardBaseInfo>();
        record->mCardType = "GameplayEngine.Cards." + cardClass;
        record->mCategoryName = CategoryName::RoyalCat;
        record->mLevel = level;
        record->mHP = hp;
        record->mFollowerSet = std::move(needs);
        return Add(std::move(record));
    }
    // The card type is derived from the category number, so a second call with the same category
    // adds a new type id with the same mCardType.
    int Plain(CategoryName category) {
        auto record = std::make_unique<ClassicCardBaseInfo>();
        record->mCardType = "GameplayEngine.Cards.Plain" + std::to_string(static_cast<int>(category));
        record->mCategoryName = category;
        return Add(std::move(record));
    }
    // The table decides the id: whatever mTypeID the record carried is overwritten, which lets a
    // copied record be added as a new type. Ids start at 1 and are not reused, even when a test
    // clears mOwned.
    int Add(std::unique_ptr<ClassicCardBaseInfo> record) {
        const int id = mNextId++;
        record->mTypeID = id;
        mRecords[id] = std::move(record);
        return id;
    }
    // The type id is not checked against the table, so a test can own a card that has no record,
    // as TypesAndFilters does with 999.
    void Own(const std::string& uuid, int typeId) { mOwned.emplace_back(typeId, uuid, false, false); }
    // Owns `count` plain cards of a category named prefix1, prefix2, ...
    void OwnPlain(const std::string& prefix, CategoryName category, int count) {
        const int id = Plain(category);
        for (int i = 1; i <= count; ++i)
            Own(prefix + std::to_string(i), id);
    }
    // The returned function captures this and searches mRecords when it is called, so it also sees
    // records added later but must not outlive the fixture. The pointers it gives out stay owned
    // by the table; an id without a record yields null.
    CardGroupUtil::CardLookup Lookup() const {
        return [this](int typeId) -> const ClassicCardBaseInfo* {
            auto found = mRecords.find(typeId);
            return found == mRecords.end() ? nullptr : found->second.get();
        };
    }
    // Returns each text key unchanged, so the expected tips can be written as keys and do not
    // depend on loaded language strings.
    static std::string Key(const std::string& key) { return key; }
    // Reduces a set to its uuids in list order. The UUID is dereferenced without a test, so every
    // card in the set must have one.
    static std::vector<std::string> Names(const CardGroupUtil::LeaderCardSetInfo& set) {
        std::vector<std::string> names;
        for (const CardDataContent& card : set.mLeaderCardList)
            names.push_back(*card.UUID);
        return names;
    }
    // A null given asks for candidates from all owned leaders; a list narrows them to the leaders
    // it names.
    std::vector<std::vector<std::string>> Candidates(CardSetType type,
                                                     const std::vector<std::string>* given = nullptr) const {
        std::vector<std::vector<std::string>> out;
        for (const auto& set : CardGroupUtil::GetPendingLeaderSets(type, mOwned, given, Lookup()))
            out.push_back(Names(set));
        return out;
    }
    CardGroupCheck Check(const StandardCardGroupCards& cards) const {
        return CardGroupUtil::CheckCardGroup(cards, mOwned, Lookup(), &CardGroupUtilTest::Key);
    }
    // Each call seeds a new generator with 7, so one build does not shift the draws of the next.
    // The source must be asked for a bound of at least 1, because 0 would give the distribution
    // the invalid range 0 to -1. The standard does not fix the numbers this distribution yields,
    // so tests using it should assert rules and not exact picks.
    std::optional<StandardCardGroup> Build(CardSetType type,
                                           const std::vector<std::string>* given = nullptr) {
        std::mt19937 generator(7);
        return CardGroupUtil::AutoCreateCardGroup(type, mOwned, given, Lookup(), [&](int bound) {
            return std::uniform_int_distribution<int>(0, bound - 1)(generator);
        });
    }

    std::map<int, std::unique_ptr<ClassicCardBaseInfo>> mRecords;
    // Order matters here: candidates come out in the order their leaders were owned, and that
    // order also settles ties in strength.
    std::vector<CardDataContent> mOwned;
    int mNextId = 1;
};

// Three leaders give 3 singles and 3 * 2 = 6 ordered pairs, nine sets in all for STANDARD. Each
// leader's single comes directly before the pairs it heads. SMALL allows one leader, so only the
// singles remain.
TEST_F(CardGroupUtilTest, CandidatesAreSinglesAndBothOrdersOfPairs) {
    const std::map<CategoryName, int> none;
    Own("A", Leader("Ace", 1, 5, none));
    // A plain card between two leaders shows that non-leaders are passed over without disturbing
    // the order.
    OwnPlain("p", CategoryName::PeopleCat, 1);
    Own("B", Leader("Bee", 1, 5, none));
    Own("C", Leader("Cee", 1, 5, none));
    using Sets = std::vector<std::vector<std::string>>;
    EXPECT_EQ(
        Candidates(CardSetType::STANDARD),
        (Sets{{"A"}, {"A", "B"}, {"A", "C"}, {"B"}, {"B", "A"}, {"B", "C"}, {"C"}, {"C", "A"}, {"C", "B"}}));
    EXPECT_EQ(Candidates(CardSetType::SMALL), (Sets{{"A"}, {"B"}, {"C"}}));

    // Given leaders are the only candidate, in their order; unowned ones and empty slots are left out, and
    // leaders that are all unknown give no candidate.
    const std::vector<std::string> given{"C", "", "ghost", "A"};
    EXPECT_EQ(Candidates(CardSetType::STANDARD, &given), (Sets{{"C", "A"}}));
    const std::vector<std::string> unknown{"ghost", ""};
    EXPECT_TRUE(Candidates(CardSetType::STANDARD, &unknown).empty());
    // An empty list behaves like no list and offers all three singles. That differs from the list
    // above, which has entries but none that can be resolved, and so gives nothing.
    const std::vector<std::string> empty;
    EXPECT_EQ(Candidates(CardSetType::SMALL, &empty).size(), 3U);
}

TEST_F(CardGroupUtilTest, CandidatesStopAtTwentyAndKeepTheHighestLevelOfAClass) {
    const std::map<CategoryName, int> none;
    // Five leaders would give 5 singles and 20 ordered pairs, 25 sets. Each leader heads five of
    // them, so the limit of 20 is used up by A to D: the last set is D with E, and no set starts
    // with E.
    for (const std::string name : {"A", "B", "C", "D", "E"})
        Own(name, Leader("Class" + name, 1, 5, none));
    const auto full = Candidates(CardSetType::STANDARD);
    ASSERT_EQ(full.size(), 20U);
    EXPECT_EQ(full.back(), (std::vector<std::string>{"D", "E"}));
    for (const auto& set : full)
        EXPECT_NE(set.front(), "E");

    mOwned.clear();
    struct Case {
        int firstLevel;
        int secondLevel;
        std::string kept;
    };
    // The three rounds cover a higher level coming later, a higher level coming first, and equal
    // levels, where the earlier card stays.
    for (const Case& c : {Case{2, 3, "second"}, Case{3, 2, "first"}, Case{2, 2, "first"}}) {
        mOwned.clear();
        // Both levels go into the class name because mRecords is not cleared between rounds; each
        // round thus works with a class of its own.
        Own("first", Leader("Same" + std::to_string(c.firstLevel) + std::to_string(c.secondLevel),
                            c.firstLevel, 5, none));
        // Owned between the two cards of the same class, so the result shows whether the class
        // keeps its first place even when the second card wins.
        Own("other", Leader("Other", 1, 5, none));
        // Copying the first record keeps its mCardType, which makes the two cards one class; only
        // the level and the id given by Add() differ. The cast relies on the front card being the
        // one created by Leader() just above.
        auto second = std::make_unique<LeaderCardBaseInfo>(
            *static_cast<const LeaderCardBaseInfo*>(mRecords.at(mOwned.front().typeId).get()));
        second->mLevel = c.secondLevel;
        Own("second", Add(std::move(second)));
        const auto sets = Candidates(CardSetType::SMALL);
        ASSERT_EQ(sets.size(), 2U) << c.firstLevel << "/" << c.secondLevel;
        // The class keeps the place of its first appearance.
        EXPECT_EQ(sets[0], std::vector<std::string>{c.kept}) << c.firstLevel << "/" << c.secondLevel;
        EXPECT_EQ(sets[1], std::vector<std::string>{"other"});
    }
}

TEST_F(CardGroupUtilTest, ValidityAndTips) {
    // Two RoyalCat cards and one PeopleCat card are needed. The cases below rely on these numbers.
    Own("L", Leader("Lead", 1, 5, {{CategoryName::RoyalCat, 2}, {CategoryName::PeopleCat, 1}}));
    OwnPlain("r", CategoryName::RoyalCat, 3);
    OwnPlain("p", CategoryName::PeopleCat, 6);
    struct Case {
        const char* name;
        std::vector<std::string> leaders;
        std::vector<std::string> others;
        int type;
        std::string tip;
        std::vector<std::string> args;
    };
    const std::vector<std::string> six{"r1", "r2", "p1", "p2", "p3", "p4"};
    // Sizes include the leader: type 0 holds 7 cards and type 1 holds 15. One leader and six
    // others fill type 0 but leave 15 - 7 = 8 random cards for type 1. With only p1, five places
    // are open; two are reserved for the missing RoyalCat cards, so the random count is 3. When
    // the group is already full but a need is open, the tip names the limit and the missing
    // category instead of random cards.
    const std::vector<Case> cases{
        {"done", {"L"}, six, 0, "UI_CARD_GROUP_TIP_DONE", {}},
        {"done but standard", {"L"}, six, 1, "UI_CARD_GROUP_TIP_MORE_CARDS", {"STRING_RandomCard: 8"}},
        {"over", {"L"}, {"r1", "r2", "p1", "p2", "p3", "p4", "p5"}, 0, "UI_CARD_GROUP_TIP_OVER_LIMIT", {"7"}},
        {"no leader", {""}, six, 0, "UI_CARD_GROUP_TIP_NEED_LEAD", {}},
        {"unowned leader", {"ghost"}, six, 0, "UI_CARD_GROUP_TIP_NEED_LEAD", {}},
        {"missing and random",
         {"L"},
         {"p1"},
         0,
         "UI_CARD_GROUP_TIP_MORE_CARDS",
         {"STRING_RoyalCat2, STRING_RandomCard: 3"}},
        {"full but missing",
         {"L"},
         {"r1", "p1", "p2", "p3", "p4", "p5"},
         0,
         "UI_CARD_GROUP_TIP_MORE_CARDS_HIT_LIMIT",
         {"7", "STRING_RoyalCat1"}},
        // Unowned and empty other cards do not count towards the size.
        {"ignored others",
         {"L"},
         {"r1", "r2", "p1", "p2", "p3", "", "ghost"},
         0,
         "UI_CARD_GROUP_TIP_MORE_CARDS",
         {"STRING_RandomCard: 1"}},
    };
    for (const Case& c : cases) {
        StandardCardGroupCards cards;
        cards.mandatoryCards.mLeaderCards = c.leaders;
        cards.otherCards = c.others;
        cards.cardSetType = c.type;
        const CardGroupCheck check = Check(cards);
        EXPECT_EQ(check.tipKey, c.tip) << c.name;
        EXPECT_EQ(check.tipArgs, c.args) << c.name;
        // The valid flag and the outline are expected to be exact opposites, and both follow from
        // whether the tip is the done one.
        const bool done = c.tip == "UI_CARD_GROUP_TIP_DONE";
        EXPECT_EQ(check.valid, done) << c.name;
        EXPECT_EQ(check.outlined, !done) << c.name;
    }

    // The follower lines, in the order the leader's needs were added.
    StandardCardGroupCards cards;
    cards.mandatoryCards.mLeaderCards = {"L"};
    cards.otherCards = {"r1", "p1", "p2"};
    const CardGroupCheck check = Check(cards);
    ASSERT_EQ(check.followers.size(), 2U);
    // Leader() takes the needs as a std::map, which sorts by enum value, so PeopleCat comes first
    // although the literal above names RoyalCat first.
    EXPECT_EQ(check.followers[0].mCatName, CategoryName::PeopleCat);
    // The current count is not capped at the need: p1 and p2 give 2 against a maximum of 1.
    EXPECT_EQ(check.followers[0].mCurrentCount, 2);
    EXPECT_EQ(check.followers[0].mMaxCount, 1);
    EXPECT_EQ(check.followers[1].mCatName, CategoryName::RoyalCat);
    EXPECT_EQ(check.followers[1].mCurrentCount, 1);
    EXPECT_EQ(check.followers[1].mMaxCount, 2);
    // A surplus in one category does not make up for a gap in another; one RoyalCat card is still
    // short.
    EXPECT_FALSE(check.allNeedsMet);
}

TEST_F(CardGroupUtilTest, TypesAndFilters) {
    const int leader = Leader("Lead", 1, 5, {});
    const int plain = Plain(CategoryName::SlaveCat);
    Own("L", leader);
    Own("s", plain);
    // No record has id 999, so the lookup returns null for this card and the filters have to cope
    // with that.
    Own("x", 999);
    EXPECT_EQ(CardGroupUtil::ToUIType(nullptr), AcceptedCardType::All);
    EXPECT_EQ(CardGroupUtil::ToUIType(mRecords.at(leader).get()), AcceptedCardType::Leader);
    EXPECT_EQ(CardGroupUtil::ToUIType(mRecords.at(plain).get()), AcceptedCardType::NormalCharacter);
    // The accepted flags follow the order of mOwned: leader, plain card, card without a record.
    // The last one is refused as Leader but passes as NormalCharacter and as All.
    struct Case {
        AcceptedCardType type;
        std::vector<bool> accepted;
    };
    for (const Case& c : {Case{AcceptedCardType::Leader, {true, false, false}},
                          Case{AcceptedCardType::NormalCharacter, {false, true, true}},
                          Case{AcceptedCardType::All, {true, true, true}},
                          Case{AcceptedCardType::Scene, {false, false, false}},
                          Case{AcceptedCardType::NULL_TYPE, {false, false, false}}}) {
        const auto accepts = CardGroupUtil::GetPredicate(c.type, Lookup());
        for (std::size_t i = 0; i < mOwned.size(); ++i)
            EXPECT_EQ(accepts(mOwned[i]), c.accepted[i]) << AcceptedCardTypeName(c.type) << " " << i;
    }
    EXPECT_EQ(CardGroupUtil::GetLeaderCardList(mOwned, Lookup()).size(), 1U);
    // The card without a record passes the NormalCharacter type, but it has no category to match,
    // so only s is counted.
    EXPECT_EQ(CardGroupUtil::GetCardListByCat(mOwned, CategoryName::SlaveCat,
                                              AcceptedCardType::NormalCharacter, Lookup())
                  .size(),
              1U);
}

TEST_F(CardGroupUtilTest, ShuffleAndFreeSlotWalkFollowTheSource) {
    std::vector<CardDataContent> cards;
    for (const char* name : {"a", "b", "c", "d"})
        cards.emplace_back(1, name, false, false);
    // Always 0: position 0 goes to the back, then again on the shorter front part.
    CardGroupUtil::Shuffle(cards, [](int) { return 0; });
    std::string order;
    for (const auto& card : cards)
        order += *card.UUID;
    EXPECT_EQ(order, "bcda");

    // The leader needs one SlaveCat card; the walk starts at OfficialCat each time, passes the empty
    // categories and takes RoyalCat cards until none is left, then wraps round to SlaveCat.
    Own("L", Leader("Lead", 1, 5, {{CategoryName::SlaveCat, 1}}));
    // With a source of 0 the four SlaveCat cards shuffle to s2, s3, s4, s1 and the three RoyalCat
    // cards to r2, r3, r1. The need takes s2, the walk takes all RoyalCat cards, and s3 and s4
    // fill the six places.
    OwnPlain("s", CategoryName::SlaveCat, 4);
    OwnPlain("r", CategoryName::RoyalCat, 3);
    // The draw with bound 5 picks the starting category, and answering 2 fixes it. Each category
    // holds at most four cards so that the shuffles ask for smaller bounds; a fifth card in one
    // would bring the same bound into its shuffle and change the expected order.
    const auto group = CardGroupUtil::AutoCreateCardGroup(CardSetType::SMALL, mOwned, nullptr, Lookup(),
                                                          [](int bound) { return bound == 5 ? 2 : 0; });
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->UUID, "");
    // Comparing the whole string also pins the order of the JSON fields and of the cards within
    // otherCards.
    EXPECT_EQ(
        group->Cards.SaveToString(),
        R"({"mandatoryCards":{"mLeaderCards":["L"]},"otherCards":["s2","r2","r3","r1","s3","s4"],"cardSetType":0,"isValidSet":true,"isDefaultSet":false})");
}

// Strength comes from the leaders' hit points here, as all levels are 1. An equally strong later
// candidate does not replace an earlier one, so tieA beats tieB, and tieA with tieB beats the
// reversed pair.
TEST_F(CardGroupUtilTest, BuilderTakesTheStrongestFeasibleSetFirstOnATie) {
    Own("weak", Leader("Weak", 1, 3, {{CategoryName::PeopleCat, 1}}));
    Own("tieA", Leader("TieA", 1, 8, {{CategoryName::PeopleCat, 1}}));
    Own("tieB", Leader("TieB", 1, 8, {{CategoryName::PeopleCat, 1}}));
    // Strongest, but it needs three RoyalCat cards and only two are owned, with plenty of others.
    Own("greedy", Leader("Greedy", 1, 20, {{CategoryName::RoyalCat, 3}}));
    OwnPlain("r", CategoryName::RoyalCat, 2);
    // Twenty cards cover the 13 places beside two leaders, so lack of filler cannot decide which
    // pair wins.
    OwnPlain("p", CategoryName::PeopleCat, 20);
    const auto small = Build(CardSetType::SMALL);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->Cards.mandatoryCards.mLeaderCards, std::vector<std::string>{"tieA"});
    EXPECT_TRUE(small->Cards.isValidSet);
    // STANDARD: pairs count their summed strength; tieA+greedy is infeasible, tieA+tieB (16) comes first.
    const auto standard = Build(CardSetType::STANDARD);
    ASSERT_TRUE(standard.has_value());
    EXPECT_EQ(standard->Cards.mandatoryCards.mLeaderCards, (std::vector<std::string>{"tieA", "tieB"}));
    // A STANDARD group has 15 cards in all, which leaves 13 beside two leaders.
    EXPECT_EQ(standard->Cards.otherCards.size(), 13U);
    EXPECT_TRUE(Check(standard->Cards).valid);
}

// Seven plain cards are owned for six places, so the random fill has a little choice while both
// RoyalCat cards are forced.
TEST_F(CardGroupUtilTest, SmallBuildWithTwoRoyalNeeds) {
    Own("L", Leader("Lead", 1, 5, {{CategoryName::RoyalCat, 2}}));
    OwnPlain("r", CategoryName::RoyalCat, 2);
    OwnPlain("p", CategoryName::PeopleCat, 2);
    OwnPlain("m", CategoryName::MilitaryCat, 3);
    const auto group = Build(CardSetType::SMALL);
    ASSERT_TRUE(group.has_value());
    const auto& others = group->Cards.otherCards;
    ASSERT_EQ(others.size(), 6U);
    // Cards that meet a need are placed before the random fill. They are compared as a set because
    // their order among themselves depends on the shuffle.
    EXPECT_EQ(std::set<std::string>(others.begin(), others.begin() + 2), (std::set<std::string>{"r1", "r2"}));
    // Six distinct uuids in six places mean that no owned card was used twice.
    EXPECT_EQ(std::set<std::string>(others.begin(), others.end()).size(), 6U);
    EXPECT_TRUE(Check(group->Cards).valid);
    EXPECT_FALSE(group->Cards.isDefaultSet);
}

TEST_F(CardGroupUtilTest, LeadersWhoseNeedsOverflowTheirSlotsAreNeverChosen) {
    // Seven needed cards beside one leader would make an eight-card SMALL group; every category holds
    // enough cards, and this leader is by far the strongest.
    Own("huge", Leader("Huge", 1, 50, {{CategoryName::PeopleCat, 4}, {CategoryName::SlaveCat, 3}}));
    OwnPlain("p", CategoryName::PeopleCat, 10);
    OwnPlain("s", CategoryName::SlaveCat, 10);
    EXPECT_FALSE(Build(CardSetType::SMALL).has_value());
    // Naming the leader explicitly does not bypass the limit on needs.
    const std::vector<std::string> given{"huge"};
    EXPECT_FALSE(Build(CardSetType::SMALL, &given).has_value());
    // Beside one leader a STANDARD group has 14 places, so the same seven needed cards fit.
    EXPECT_TRUE(Build(CardSetType::STANDARD).has_value());

    // Very weak but feasible: with strength 1 against 50 it can win only if the stronger leader is
    // ruled out before strengths are compared.
    Own("fits", Leader("Fits", 1, 1, {{CategoryName::PeopleCat, 2}}));
    const auto group = Build(CardSetType::SMALL);
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(group->Cards.mandatoryCards.mLeaderCards, std::vector<std::string>{"fits"});
    EXPECT_TRUE(group->Cards.isValidSet);
    EXPECT_TRUE(Check(group->Cards).valid);

    // In a STANDARD pair the summed needs count: huge + a second heavy leader need 14 beside 2 leaders.
    Own("heavy", Leader("Heavy", 1, 40, {{CategoryName::PeopleCat, 4}, {CategoryName::SlaveCat, 3}}));
    const auto standard = Build(CardSetType::STANDARD);
    ASSERT_TRUE(standard.has_value());
    EXPECT_EQ(standard->Cards.mandatoryCards.mLeaderCards, (std::vector<std::string>{"huge", "fits"}));
    EXPECT_TRUE(Check(standard->Cards).valid);
}

TEST_F(CardGroupUtilTest, TooFewCardsOrNoLeaderBuildsNothing) {
    OwnPlain("p", CategoryName::PeopleCat, 10);
    EXPECT_FALSE(Build(CardSetType::SMALL).has_value());
    // The plain cards stay the same, so the missing leader alone explains the refusal before this
    // line.
    Own("L", Leader("Lead", 1, 5, {{CategoryName::PeopleCat, 1}}));
    EXPECT_TRUE(Build(CardSetType::SMALL).has_value());
    // Ten other cards cannot fill the fourteen places beside one leader.
    EXPECT_FALSE(Build(CardSetType::STANDARD).has_value());
}

TEST_F(CardGroupUtilTest, FirstGroupOnlyWithoutCachedGroups) {
    Own("L", Leader("Lead", 1, 5, {{CategoryName::RoyalCat, 2}}));
    OwnPlain("r", CategoryName::RoyalCat, 8);
    DataCtr& data = DataCtr::Instance();
    // CreateFirstCardGroup() is not handed the owned cards; it finds them in this cached list.
    data.CurrentCardListInformation = CardListInformation{mOwned, "success"};
    int started = 0;
    // Counts the routines handed over and drops them without running them, so nothing past the
    // start of the request is tested.
    const auto host = [&](Platform::Routine) { ++started; };
    std::mt19937 generator(3);
    const CardGroupUtil::RandomSource random = [&](int bound) {
        return std::uniform_int_distribution<int>(0, bound - 1)(generator);
    };

    // A single cached group is enough to refuse, even a default-constructed one. The leader and
    // eight RoyalCat cards are already available, so a lack of cards cannot be the reason.
    data.CurrentStandardGroupList = std::vector<StandardCardGroup>{StandardCardGroup{}};
    EXPECT_FALSE(CardGroupUtil::CreateFirstCardGroup(host, Lookup(), random).has_value());
    EXPECT_EQ(started, 0);

    // A list that is present but empty counts as having no groups, so the build goes ahead and
    // exactly one routine is started.
    data.CurrentStandardGroupList = std::vector<StandardCardGroup>{};
    const auto first = CardGroupUtil::CreateFirstCardGroup(host, Lookup(), random);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(first->GetCardSetType(), 0);
    EXPECT_TRUE(first->Cards.isDefaultSet);
    EXPECT_TRUE(first->Cards.isValidSet);

    // No leader owned: nothing is built and nothing is sent.
    data.CurrentStandardGroupList.reset();
    // The first entry is L because it was owned before the others; the eight RoyalCat cards
    // remain.
    data.CurrentCardListInformation->data.erase(data.CurrentCardListInformation->data.begin());
    EXPECT_FALSE(CardGroupUtil::CreateFirstCardGroup(host, Lookup(), random).has_value());
    EXPECT_EQ(started, 1);
}

TEST_F(CardGroupUtilTest, StoredTabIsKeptWithinTheCachedGroups) {
    DataCtr& data = DataCtr::Instance();
    std::vector<StandardCardGroup> three(3);
    for (int i = 0; i < 3; ++i)
        three[static_cast<std::size_t>(i)].UUID = "g" + std::to_string(i + 1);
    struct Row {
        std::optional<int> stored;
        int groups;
        int tab;
    };
    // Tabs count from 1. A missing value gives tab 1, and stored values are clamped to the number
    // of groups: 5 with three groups becomes 3, while 0 and -4 become 1. Without groups the result
    // is 0 whatever is stored.
    const Row rows[] = {{std::nullopt, 3, 1}, {5, 3, 3}, {2, 3, 2}, {0, 3, 1}, {-4, 3, 1}, {2, 0, 0}};
    for (const Row& row : rows) {
        // Cleared in every round so that a row without a stored value does not see one left by an
        // earlier row.
        mStored->DeleteKey(CardGroupUtil::LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING);
        if (row.stored)
            mStored->SetInt(CardGroupUtil::LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING, *row.stored);
        data.CurrentStandardGroupList =
            std::vector<StandardCardGroup>(three.begin(), three.begin() + row.groups);
        // The 99 only labels the row without a stored value in a failure message.
        EXPECT_EQ(CardGroupUtil::GetCurrentTabIndex(), row.tab) << row.stored.value_or(99);
        StandardCardGroup* current = CardGroupUtil::GetCurrentCardGroup();
        if (row.tab == 0) {
            EXPECT_EQ(current, nullptr);
        } else {
            ASSERT_NE(current, nullptr);
            // Tab n stands for the group at index n - 1, which carries the uuid g followed by n.
            EXPECT_EQ(current->UUID, "g" + std::to_string(row.tab));
        }
    }
    // Having no list at all must give the same answers as having an empty one.
    data.CurrentStandardGroupList.reset();
    EXPECT_EQ(CardGroupUtil::GetCurrentTabIndex(), 0);
    EXPECT_EQ(CardGroupUtil::GetCurrentCardGroup(), nullptr);
}

TEST_F(CardGroupUtilTest, UpdatingTheCurrentGroupReplacesOnlyItsCards) {
    DataCtr& data = DataCtr::Instance();
    data.CurrentStandardGroupList = std::vector<StandardCardGroup>(2);
    (*data.CurrentStandardGroupList)[0].UUID = "first";
    (*data.CurrentStandardGroupList)[1].UUID = "second";
    (*data.CurrentStandardGroupList)[1].Cards.isDefaultSet = true;
    // The stored tab counts from 1, so 2 selects the group at index 1.
    mStored->SetInt(CardGroupUtil::LAST_VISITED_CARD_GROUP_INDEX_PRE_STRING, 2);
    StandardCardGroupCards built;
    built.cardSetType = 0;
    built.mandatoryCards.mLeaderCards = {"L"};
    built.otherCards = {"a", "b"};
    CardGroupUtil::UpdateCurrentCardGroup(built);
    // This reference points into the cached list and must not be used after the list is replaced
    // further down.
    const StandardCardGroup& second = (*data.CurrentStandardGroupList)[1];
    EXPECT_EQ(second.UUID, "second");
    EXPECT_EQ(second.Cards.SaveToString(), built.SaveToString());
    // The built record is not default, so the group loses its mark with it.
    EXPECT_FALSE(second.Cards.isDefaultSet);
    // The neighbouring group must stay untouched.
    EXPECT_TRUE((*data.CurrentStandardGroupList)[0].Cards.otherCards.empty());

    data.CurrentStandardGroupList = std::vector<StandardCardGroup>{};
    CardGroupUtil::UpdateCurrentCardGroup(built); // no group: nothing to change, nothing breaks
    EXPECT_TRUE(data.CurrentStandardGroupList->empty());
}

TEST_F(CardGroupUtilTest, GroupsBuiltOverTheShippedTablePassTheRule) {
    WordParser::Instance().LoadGamePlayStringResources();
    std::vector<const ClassicCardBaseInfo*> records;
    for (const ClassicCardBaseInfo* record : GameplayEngine::ClassicCardInfoReader::GetAllCardInfo()) {
        if (ClassicCardBaseInfo::IsRealTypeCard(record))
            records.push_back(record);
    }
    // Stops the test here because an empty table would later call random(0), which has no valid
    // range.
    ASSERT_FALSE(records.empty());
    const CardGroupUtil::CardLookup lookup = CardGroupUtil::EngineCards();
    int built = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 generator(seed);
        const CardGroupUtil::RandomSource random = [&](int bound) {
            return std::uniform_int_distribution<int>(0, bound - 1)(generator);
        };
        // A local list is used instead of mOwned because these ids come from the engine's table
        // and are resolved by its lookup, not by the fixture's.
        std::vector<CardDataContent> owned;
        // Gives 8 to 47 cards, so some seeds own too few for a STANDARD group of 15.
        const int count = 8 + random(40);
        for (int i = 0; i < count; ++i) {
            // Records are drawn with repetition, so several owned cards may share a type id; the
            // numbered uuid keeps the copies apart.
            const ClassicCardBaseInfo* record =
                records[static_cast<std::size_t>(random(static_cast<int>(records.size())))];
            owned.emplace_back(record->mTypeID, "c" + std::to_string(i), false, false);
        }
        // Both builds draw from one generator, so the STANDARD result for a seed also depends on
        // the draws made for SMALL. Swapping the types would test different groups.
        for (CardSetType type : {CardSetType::SMALL, CardSetType::STANDARD}) {
            const auto group = CardGroupUtil::AutoCreateCardGroup(type, owned, nullptr, lookup, random);
            // A refusal is a legitimate outcome, for instance when no leader was drawn; only
            // groups that were built are checked.
            if (!group)
                continue;
            ++built;
            const CardGroupCheck check =
                CardGroupUtil::CheckCardGroup(group->Cards, owned, lookup, CardGroupUtil::InMatchTexts());
            EXPECT_TRUE(check.valid) << "seed " << seed << " " << group->Cards.SaveToString() << " "
                                     << check.tipKey;
            EXPECT_TRUE(group->Cards.isValidSet) << "seed " << seed;
            // Covers the whole group, so a card used twice shows up as a set smaller than the
            // list.
            const auto ids = group->AllCardsIds();
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "seed " << seed;
        }
    }
    // The seeds must exercise the builder, not only its refusals.
    EXPECT_GT(built, 10);
}

} // namespace
} // namespace PalaceClientTests
