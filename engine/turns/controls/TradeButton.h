#pragma once

#include <memory>
#include <string>

#include "engine/turns/controls/CardToPlayerButtonBase.h"

namespace GameplayEngine {

// Gives one of the owner's cards to a chosen partner during the Classic trade. While active it hears the
// owner's card selections and player targeting; it is shown once both a card and a partner are chosen,
// and enabled by the FORCE_ENABLE_TRADE_BUTTON setting (on by default only at a table of four).
class TradeButton : public CardToPlayerButtonBase {
public:
    TradeButton(const std::string& id, IGameplayInstance* instance);

    void Activate(bool activate);

protected:
    // The targeting of a player chooses (or drops) the partner.
    bool HandleOwnAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
};

} // namespace GameplayEngine
