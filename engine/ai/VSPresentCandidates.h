#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ai/ACDecisions.h"

namespace GameplayEngine {

class ScenePileBase;
class GPLogger;

namespace Cards {
class CardBase;
}

// What the VS present search needs to know of a card: its current HP (base plus add-ons), its real class
// name and its level. Cards of the same class and level are interchangeable for the search.
struct VSPresentCardFacts {
    int mCurrentHP = 0;
    std::string mClassName;
    int mLevel = 0;
};

// The candidate present sequences of a VS present-card phase: breadth-first over tiers of equal current
// HP, every card of a tier tried on every scene pile, each sequence taking at most one card per tier with
// strictly falling HP, bounded by a case budget. Generic in the card and pile types so the search can be
// checked without a match; VSPresentCardSearch below is the form the phase uses.
template <class Card, class Pile>
class VSPresentCandidateSearch {
public:
    using Placement = std::pair<Card, Pile>;
    using Sequence = std::vector<Placement>;
    using FactsFn = std::function<VSPresentCardFacts(const Card&)>;
    using LogFn = std::function<void(bool isDebug, const std::string& text)>;
    using DebugFn = std::function<std::string(const Placement&)>;

    static constexpr int DEFAULT_CASE_COUNT = 18;
    // With this many presentable cards or more the hand is too full to present nothing.
    static constexpr size_t MUST_PRESENT_CARD_COUNT = 5;

    // One search node: the placements chosen so far and the cards still available, highest HP first.
    // The constructor copies both lists, so nodes never share them.
    struct PendingCardPresentList {
        PendingCardPresentList(const Sequence& cardInfoList, const std::vector<Card>& restCards)
            : mCardInfoList(cardInfoList), mRestHPSortedCardList(restCards) {}

        // "PendingCardPresentList:" and each placement's text with a line break, the last character cut.
        std::string GetCardInfoDebugString(const DebugFn& describe) const {
            std::string text = "PendingCardPresentList:";
            for (const Placement& placement : mCardInfoList) {
                text += describe(placement) + "\n";
            }
            text.pop_back();
            return text;
        }

        Sequence mCardInfoList;
        std::vector<Card> mRestHPSortedCardList;
    };

    VSPresentCandidateSearch(FactsFn facts, int caseCountSetting, LogFn log = {}, DebugFn describe = {})
        : mFacts(std::move(facts)), mCaseCountSetting(caseCountSetting), mLog(std::move(log)),
          mDescribe(std::move(describe)) {}

    // The distinct cards of the highest HP tier of an HP-sorted list, and (out) the cards below it.
    std::vector<Card> GetCardListWithTopHP(const std::vector<Card>& sorted, std::vector<Card>& rest) const {
        rest.clear();
        std::vector<Card> tier;
        if (sorted.empty()) {
            return tier;
        }
        const int tierHP = mFacts(sorted.front()).mCurrentHP;
        size_t i = 0;
        for (; i < sorted.size(); ++i) {
            const int hp = mFacts(sorted[i]).mCurrentHP;
            if (hp != tierHP) {
                // The list is sorted; a higher HP here is a caller's fault, noted and tolerated.
                if (hp > tierHP) {
                    Log(false, "GetCardListWithTopHP: the card list is not sorted by HP");
                }
                break;
            }
            tier.push_back(sorted[i]);
        }
        rest.assign(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.end());
        if (tier.size() < 2) {
            return tier;
        }
        std::stable_sort(tier.begin(), tier.end(), [this](const Card& left, const Card& right) {
            const VSPresentCardFacts a = mFacts(left);
            const VSPresentCardFacts b = mFacts(right);
            return a.mClassName != b.mClassName ? a.mClassName < b.mClassName : a.mLevel < b.mLevel;
        });
        std::vector<Card> distinct{tier.front()};
        for (size_t k = 1; k < tier.size(); ++k) {
            const VSPresentCardFacts last = mFacts(distinct.back());
            const VSPresentCardFacts next = mFacts(tier[k]);
            if (next.mClassName != last.mClassName || next.mLevel != last.mLevel) {
                distinct.push_back(tier[k]);
            }
        }
        return distinct;
    }

    // The candidate sequences in the order found; the empty sequence first when presenting nothing is
    // allowed (4 presentable cards or fewer).
    std::vector<Sequence> GetPendingPresentCardLists(const std::vector<Card>& cards,
                                                     const std::vector<Pile>& piles) const {
        std::vector<Card> sorted = cards;
        std::stable_sort(sorted.begin(), sorted.end(), [this](const Card& left, const Card& right) {
            return mFacts(left).mCurrentHP > mFacts(right).mCurrentHP;
        });
        int budget = std::min(mCaseCountSetting, static_cast<int>(cards.size() * piles.size() * 3 + 1));

        std::deque<PendingCardPresentList> queue;
        queue.emplace_back(Sequence{}, sorted);
        std::vector<Sequence> result;
        if (cards.size() < MUST_PRESENT_CARD_COUNT) {
            result.emplace_back();
        } else {
            Log(false, "cardList has " + std::to_string(cards.size()) + " cards, must present card!");
        }

        while (!queue.empty() && static_cast<int>(queue.size()) < budget) {
            PendingCardPresentList node = std::move(queue.front());
            queue.pop_front();
            if (!node.mCardInfoList.empty()) {
                result.push_back(node.mCardInfoList);
                --budget;
            }
            std::vector<Card> rest;
            const std::vector<Card> tier = GetCardListWithTopHP(node.mRestHPSortedCardList, rest);
            if (tier.empty()) {
                break;
            }
            for (const Pile& pile : piles) {
                for (const Card& card : tier) {
                    Sequence placements = node.mCardInfoList;
                    placements.emplace_back(card, pile);
                    queue.emplace_back(placements, rest);
                }
            }
            // Skipping the tier: the placements made so far are not carried into this child.
            queue.emplace_back(Sequence{}, rest);
        }
        while (budget >= 1 && !queue.empty()) {
            PendingCardPresentList node = std::move(queue.front());
            queue.pop_front();
            if (!node.mCardInfoList.empty()) {
                result.push_back(node.mCardInfoList);
                if (mDescribe) {
                    Log(true, node.GetCardInfoDebugString(mDescribe));
                }
            }
            --budget;
        }
        Log(true, "Get " + std::to_string(result.size()) + " card present combinations");
        return result;
    }

private:
    void Log(bool isDebug, const std::string& text) const {
        if (mLog) {
            mLog(isDebug, text);
        }
    }

    FactsFn mFacts;
    int mCaseCountSetting;
    LogFn mLog;
    DebugFn mDescribe;
};

// The search over live cards and scene piles, as the VS present-card phase runs it: current HP from the
// card's record and add-ons, the budget setting "AI_VS_PRESENT_CASE_COUNT" (default 18), log lines on the
// instance's logger. The caller reads the cards under the engine-state mutex.
class VSPresentCardSearch {
public:
    using Search = VSPresentCandidateSearch<Cards::CardBase*, ScenePileBase*>;

    static VSPresentCardFacts FactsOf(Cards::CardBase* card);

    // The candidate sequences as placement lists.
    static std::vector<std::vector<VSCardPresentInfo>>
    GetPendingPresentCardLists(const std::vector<Cards::CardBase*>& cards,
                               const std::vector<ScenePileBase*>& piles, IGameplayInstance* instance);

    // One VS present decision per candidate, in order, each with the phase's countdown flag.
    static std::vector<ACDecisionPtr> MakeDecisions(const std::vector<Cards::CardBase*>& cards,
                                                    const std::vector<ScenePileBase*>& piles,
                                                    PlayerBase* owner, bool isCountDown,
                                                    IGameplayInstance* instance);
};

} // namespace GameplayEngine
