#pragma once

#include <string>

#include "engine/turns/controls/CardToPlayerButtonBase.h"

namespace GameplayEngine {

// Returns one of the owner's cards to the player the phase names (the targeted trade, the rob). While
// active it hears the owner's card selections; it is shown once a card is chosen.
class ReturnCardButton : public CardToPlayerButtonBase {
public:
    ReturnCardButton(const std::string& id, IGameplayInstance* instance);

    void Activate(bool activate, PlayerBase* targetPlayer);
};

} // namespace GameplayEngine
