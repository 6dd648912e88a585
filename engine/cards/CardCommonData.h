#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/cards/CardState.h"
#include "engine/foundation/ResultSetProperty.h"

namespace GameplayEngine {

class ClassicCardBaseInfo;
class GPLogger;
class ICardPileBase;

namespace Cards {

// The data core of a card that client cards, temporary cards and the local game server's cards share:
// the static record, the hit and loyalty points that skills added, the timed states, the piles the card
// entered and the last result set.
//
// When a pile swaps a card's class, the new object takes the old one's dynamic data over
// (CopyDynamicData): the add-ons are copied, while the pile history and the state map are shared, so
// both objects keep seeing one history and one set of states.
//
// Like every card, it is changed on the instance's engine thread only.
class CardCommonData {
public:
    // Ordered by state number, so the card JSON and the debug texts come out the same on every run.
    using CardStateSet = std::map<CardState, CardStateResetInfo>;
    using CardPileHistory = std::vector<ICardPileBase*>;

    // Reads a card JSON: "Index" (required), the record of "Type" and "Level" from the card table
    // ("DefaultCard" and 1 when missing), and, only when "AddOnHP" is present, the add-ons and the
    // "CardState" array. A malformed value is refused with a QVException.
    CardCommonData(const nlohmann::ordered_json& cardData, GPLogger* logger);

    // Applies the add-ons and the states of a card JSON that has "AddOnHP"; states it does not name stay.
    void InitFromJsonData(const nlohmann::ordered_json& cardData);
    // The card JSON: "Type", "Level", "Index", "AddOnHP", "AddOnLP", "CardState" in that order.
    nlohmann::ordered_json ToJsonData() const;

    const ClassicCardBaseInfo* GetCardInfo() const { return mCardInfo; }
    // Replaces the static record in place; returns whether it changed. A null record is refused.
    bool SetCardInfo(const ClassicCardBaseInfo* cardInfo);
    int GetCardIndex() const { return mCardIndex; }
    int GetAddOnHP() const { return mAddOnHP; }
    int GetAddOnLP() const { return mAddOnLP; }

    // HP: the record's HP plus the add-on. Each changer returns whether the add-on changed.
    bool AddCardHP(int hp);
    bool SetCardHP(int hp);
    // Returns the add-on and gives the total in hp.
    int GetCardHP(int& hp) const;
    bool AddCardLP(int lp);
    bool SetCardLP(int lp);
    int GetCardLP(int& lp) const;

    // Timed states; see CardStateResetInfo for the rules. AddCardState returns whether the request was
    // accepted, ResetCardState whether any state counted down or went.
    bool AddCardState(CardState state, CardStateResetPoint resetPoint, int cycleCount);
    bool ResetCardState(CardStateResetPoint resetPoint);
    bool HasState(CardState state) const;
    // The names the local game server's cards use for the same two operations.
    bool AddState(CardState state, CardStateResetPoint resetPoint, int cycleCount) {
        return AddCardState(state, resetPoint, cycleCount);
    }
    bool ResetState(CardStateResetPoint resetPoint) { return ResetCardState(resetPoint); }
    const CardStateSet& GetCardStateSet() const { return *mCardStateSet; }
    // "{0}: {1}," per state (state name, reset-info text), joined without a separator.
    std::string StateDebugStr() const;

    // Appends a pile to the history. A card that goes from a hand straight onto a scene pile is freshly
    // presented until its owner's next present-card phase starts.
    void AddToNewPile(ICardPileBase* cardPile);
    // 0 is the current pile, 1 the one before; null beyond the history.
    ICardPileBase* GetCardPile(int countFromLast) const;
    const CardPileHistory& GetCardPileHistory() const { return *mCardPileHistoryList; }

    // Null until the first ShowResult.
    const ResultSetProperty* GetResultSet() const { return mResultSet ? &*mResultSet : nullptr; }
    // Returns whether the stored set changed.
    bool SetResultSet(const ResultSetProperty& resultSet);

    // Takes the dynamic data of another card's data: copies the add-ons, shares its pile history, state
    // map and logger. The record, the index and the result set stay this card's.
    void CopyDynamicData(const CardCommonData& from);
    // Both add-ons become 0 and the states are replaced by an empty set; the history stays.
    void ClearDynamicStates();

    GPLogger* GetLogger() const { return mLogger; }

private:
    std::optional<ResultSetProperty> mResultSet;
    const ClassicCardBaseInfo* mCardInfo;
    std::shared_ptr<CardPileHistory> mCardPileHistoryList;
    std::shared_ptr<CardStateSet> mCardStateSet;
    GPLogger* mLogger;
    int mAddOnHP = 0;
    int mAddOnLP = 0;
    int mCardIndex = 0;
};

} // namespace Cards
} // namespace GameplayEngine
