#pragma once

#include <string>
#include <vector>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

namespace Cards {
class CardBase;
}

// The graveyard of a match: every card discarded so far, in discard order. Skills and dialogs consult it
// (the exempt skill, for one, holds only while no King card lies here). A card discarded twice is listed
// twice, and the list never shrinks during a match. It is appended to on the engine thread only, while
// the card's discard is digested.
class DiscardedCardSet : public ComponentBase {
public:
    // Registered non-static under the given ID ("GameplayManagerBase_ID_" + manager ID +
    // "_DiscardedCardSet").
    DiscardedCardSet(const std::string& id, IGameplayInstance* instance);
    ~DiscardedCardSet() override;

    void AddCardtoGraveyard(Cards::CardBase* card);
    const std::vector<Cards::CardBase*>& GetDiscardedCardSet() const { return mCardSet; }

    // Whether a card of that class has been discarded: its real type name equals the class's name. The
    // class is named as the card table and the card JSON name it ("KingCard"); the full name
    // ("GameplayEngine.Cards.KingCard") is accepted too.
    bool HasCard(const std::string& cardClass) const;
    // Whether a card of that category has been discarded.
    bool HasCard(CategoryName category) const;

    // Never joins the update loop.
    bool Update() override { return false; }

private:
    std::vector<Cards::CardBase*> mCardSet;
};

} // namespace GameplayEngine
