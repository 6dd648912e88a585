#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/CardDeckProperty.h"

namespace GameplayEngine {

// The Classic match's deck count. It listens to every AddCardAction and HideCardAction of its instance,
// whatever their target, and keeps the count of cards left in the deck current from them.
//
// Which cards count depends on the match's separate-deck switch (each player draws from a deck of his
// own) and on who the instance's owner seat is. Those are the Classic match manager's and the card
// layer's knowledge, so they come in as MatchFacts that the manager installs right after creating the
// deck; until then the decks count as shared and nobody as the owner.
class ClassicCardDeckProperty : public CardDeckProperty {
public:
    struct MatchFacts {
        // The match manager's mSeperatedDeckSwitch.
        std::function<bool()> mIsSeperatedDeck;
        // The property ID of the instance's owner seat.
        std::function<std::string()> mOwnerPlayerID;
        // The property ID of a card's owner (for the card that a HideCardAction hides).
        std::function<std::string(ComponentBase* card)> mCardOwnerID;
    };

    // As CardDeckProperty, then listens to AddCardAction and HideCardAction.
    ClassicCardDeckProperty(const std::string& id, int count, std::vector<CardDeckInfoItem> items,
                            IGameplayInstance* instance);
    // Stops listening before the component leaves the registry.
    ~ClassicCardDeckProperty() override;

    void SetMatchFacts(MatchFacts facts);

    // Logs "ClassicCardDeckProperty Handle Action: " and the class, then counts an AddCardAction or a
    // HideCardAction; any other action gets the base handling.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

    // The counting rules. Cards added by another player do not leave the deck and change nothing (not
    // even a redraw). Cards dealt by the server leave the shared deck, or the owner's own deck; with
    // separate decks, another player's draw only raises a negative count to 0.
    void CountAddedCards(bool addedFromServer, bool toOwnerSeat, int addedCount);
    // A hidden card leaves the shared deck, or with separate decks the owner's own deck. This may take the
    // count below 0 until the next server AddCardAction raises it.
    void CountHiddenCard(bool hiddenByOwnerSeat);

private:
    bool IsSeperatedDeck() const;
    std::string OwnerPlayerID() const;

    MatchFacts mFacts;
};

} // namespace GameplayEngine
