/*
 * Turns a yes or no click into a turn action for the owner seat and then hides the button. OnYes
 * and the two OnNo overrides differ just in the action class they give to ChooseForOwner, which
 * does the checking, sending and hiding.
 */
#include "engine/turns/controls/TradeAndOtherOptionButton.h"

#include <memory>

#include "engine/actions/TurnActions.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

TradeAndOtherOptionButton::TradeAndOtherOptionButton(const std::string& id, IGameplayInstance* instance)
    : YesNoButtonBase(id, instance) {}

template <class Action>
void TradeAndOtherOptionButton::ChooseForOwner() {
    ValidateClick();
    PlayerBase* owner = FindOwner();
    // Without an owner seat there is no player ID to put in the action, so the click is reported
    // and the button still hides.
    if (owner == nullptr) {
        QVException::ASSERT(false, "{0} clicked without an owner seat, nothing sent", propertyID);
    } else {
        SendAction(std::make_shared<Action>(owner->GetID(), mBaseGame));
    }
    SetShow(false);
}

void TradeAndOtherOptionButton::OnYes() {
    ChooseForOwner<Actions::PlayerChooseTradeAction>();
}

ChooseDrawOrTradeButton::ChooseDrawOrTradeButton(const std::string& id, IGameplayInstance* instance)
    : TradeAndOtherOptionButton(id, instance) {}

void ChooseDrawOrTradeButton::OnNo() {
    ChooseForOwner<Actions::PlayerChooseDrawCardAction>();
}

ChoosePresentOrTradeButton::ChoosePresentOrTradeButton(const std::string& id, IGameplayInstance* instance)
    : TradeAndOtherOptionButton(id, instance) {}

void ChoosePresentOrTradeButton::OnNo() {
    ChooseForOwner<Actions::PlayerChoosePresentAction>();
}

} // namespace GameplayEngine
