// The VS present search: tiers of equal current HP, every card of a tier on every scene pile, the case
// budget and the empty sequence.

#include "engine/ai/VSPresentCandidates.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace GameplayEngine;

struct FakeCard {
    std::string mName;
    int mHP;
    std::string mClass;
    int mLevel;
};

using Search = VSPresentCandidateSearch<const FakeCard*, std::string>;

VSPresentCardFacts Facts(const FakeCard* const& card) {
    return {card->mHP, card->mClass, card->mLevel};
}

// "7@A" for the card named 7 on pile A, placements joined by " ".
std::string Describe(const Search::Sequence& sequence) {
    std::string text;
    for (const auto& [card, pile] : sequence) {
        text += (text.empty() ? "" : " ") + card->mName + "@" + pile;
    }
    return text.empty() ? "nothing" : text;
}

std::vector<std::string> Describe(const std::vector<Search::Sequence>& sequences) {
    std::vector<std::string> texts;
    for (const auto& sequence : sequences) {
        texts.push_back(Describe(sequence));
    }
    return texts;
}

TEST(VSPresentCandidatesTest, SevenFiveFiveOnTwoPilesGivesTheNineCandidatesInOrder) {
    const FakeCard seven{"7", 7, "GeneralCard", 1};
    const FakeCard fiveA{"5", 5, "MaidCard", 2};
    const FakeCard fiveB{"5b", 5, "MaidCard", 2};
    std::vector<std::string> logs;
    Search search(&Facts, Search::DEFAULT_CASE_COUNT,
                  [&logs](bool, const std::string& text) { logs.push_back(text); });
    const auto result = search.GetPendingPresentCardLists({&fiveA, &seven, &fiveB}, {"A", "B"});
    EXPECT_EQ(Describe(result), (std::vector<std::string>{"nothing", "7@A", "7@B", "7@A 5@A", "7@A 5@B",
                                                          "7@B 5@A", "7@B 5@B", "5@A", "5@B"}));
    EXPECT_EQ(logs.back(), "Get 9 card present combinations");
}

TEST(VSPresentCandidatesTest, FiveCardsOrMoreMustPresentACard) {
    std::vector<FakeCard> cards;
    for (int i = 0; i < 5; ++i) {
        cards.push_back({std::to_string(i), 10 - i, "Card" + std::to_string(i), 1});
    }
    std::vector<const FakeCard*> hand;
    for (const FakeCard& card : cards) {
        hand.push_back(&card);
    }
    std::vector<std::string> logs;
    Search search(&Facts, Search::DEFAULT_CASE_COUNT,
                  [&logs](bool, const std::string& text) { logs.push_back(text); });
    const auto result = search.GetPendingPresentCardLists(hand, {"A"});
    ASSERT_FALSE(result.empty());
    for (const auto& sequence : result) {
        EXPECT_FALSE(sequence.empty());
        // Strictly falling HP along every sequence.
        for (size_t i = 1; i < sequence.size(); ++i) {
            EXPECT_LT(sequence[i].first->mHP, sequence[i - 1].first->mHP);
        }
    }
    EXPECT_EQ(logs.front(), "cardList has 5 cards, must present card!");
    // The budget bounds the non-empty candidates.
    EXPECT_LE(result.size(), static_cast<size_t>(Search::DEFAULT_CASE_COUNT));
}

TEST(VSPresentCandidatesTest, EdgeBudgetsAndEmptyHands) {
    const FakeCard a{"a", 3, "X", 1};
    const FakeCard b{"b", 2, "Y", 1};
    Search search(&Facts, Search::DEFAULT_CASE_COUNT);
    // No presentable card: only the empty sequence.
    EXPECT_EQ(Describe(search.GetPendingPresentCardLists({}, {"A", "B"})),
              (std::vector<std::string>{"nothing"}));
    // No scene pile: the budget is 1 and only the empty sequence is offered.
    EXPECT_EQ(Describe(search.GetPendingPresentCardLists({&a, &b}, {})),
              (std::vector<std::string>{"nothing"}));
    // A case count of 1: the expansion does not run and the drain takes only the root.
    Search one(&Facts, 1);
    EXPECT_EQ(Describe(one.GetPendingPresentCardLists({&a, &b}, {"A"})),
              (std::vector<std::string>{"nothing"}));
    // A small budget below cards x piles x 3 + 1 cuts the drain.
    Search three(&Facts, 3);
    EXPECT_EQ(Describe(three.GetPendingPresentCardLists({&a, &b}, {"A", "B"})),
              (std::vector<std::string>{"nothing", "a@A", "a@B"}));
}

TEST(VSPresentCandidatesTest, TheTopTierKeepsOneCardPerClassAndLevel) {
    const FakeCard x1{"x1", 6, "Xb", 1};
    const FakeCard x2{"x2", 6, "Xa", 2};
    const FakeCard x3{"x3", 6, "Xa", 1};
    const FakeCard x4{"x4", 6, "Xa", 1};
    const FakeCard low{"low", 4, "Xa", 1};
    Search search(&Facts, Search::DEFAULT_CASE_COUNT);
    std::vector<const FakeCard*> rest;
    const auto tier = search.GetCardListWithTopHP({&x1, &x2, &x3, &x4, &low}, rest);
    std::vector<std::string> names;
    for (const FakeCard* card : tier) {
        names.push_back(card->mName);
    }
    // Sorted by class name, then level ascending; the second Xa level 1 is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"x3", "x2", "x1"}));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], &low);
    // A single card of the tier comes back as it is.
    const auto single = search.GetCardListWithTopHP({&low}, rest);
    EXPECT_EQ(single.size(), 1u);
    EXPECT_TRUE(rest.empty());
}

TEST(VSPresentCandidatesTest, NodesCopyTheirListsAndDescribeThemselves) {
    const FakeCard a{"a", 3, "X", 1};
    Search::Sequence placements{{&a, "A"}, {&a, "B"}};
    std::vector<const FakeCard*> rest{&a};
    Search::PendingCardPresentList node(placements, rest);
    placements.clear();
    rest.clear();
    EXPECT_EQ(node.mCardInfoList.size(), 2u);
    EXPECT_EQ(node.mRestHPSortedCardList.size(), 1u);
    EXPECT_EQ(node.GetCardInfoDebugString(
                  [](const Search::Placement& p) { return p.first->mName + "-" + p.second; }),
              "PendingCardPresentList:a-A\na-B");
}

} // namespace
