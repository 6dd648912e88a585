#pragma once

#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

// The two-way choices of the Classic turn whose yes half is the trade. Never created by itself.
class TradeAndOtherOptionButton : public YesNoButtonBase {
public:
    // ValidateClick, PlayerChooseTradeAction for the owner, hide.
    void OnYes() override;

protected:
    TradeAndOtherOptionButton(const std::string& id, IGameplayInstance* instance);

    // ValidateClick, an action of the given class for the owner seat (digested here and broadcast), hide.
    // Defined and used in the .cpp only.
    template <class Action>
    void ChooseForOwner();
};

// Draw a card (no) or trade (yes).
class ChooseDrawOrTradeButton : public TradeAndOtherOptionButton {
public:
    ChooseDrawOrTradeButton(const std::string& id, IGameplayInstance* instance);

    // ValidateClick, PlayerChooseDrawCardAction for the owner, hide.
    void OnNo() override;
};

// Present (no) or trade (yes).
class ChoosePresentOrTradeButton : public TradeAndOtherOptionButton {
public:
    ChoosePresentOrTradeButton(const std::string& id, IGameplayInstance* instance);

    // ValidateClick, PlayerChoosePresentAction for the owner, hide.
    void OnNo() override;
};

} // namespace GameplayEngine
