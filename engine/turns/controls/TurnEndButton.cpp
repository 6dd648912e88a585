#include "engine/turns/controls/TurnEndButton.h"

#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/classic/ClassicTurns.h"

namespace GameplayEngine {

namespace {

// A Classic hand of this many cards must present before the turn may end.
constexpr std::size_t CARDS_THAT_FORBID_TURN_END = 4;

} // namespace

TurnEndButton::TurnEndButton(const std::string& id, IGameplayInstance* instance, PlayerBase* ownerPlayer)
    : SingleButtonBase(id, instance), mOwnerPlayer(ownerPlayer) {}

void TurnEndButton::OnClickImpl() {
    ValidateClick();
    PlayerBase* owner = mOwnerPlayer != nullptr ? mOwnerPlayer : FindOwner();
    if (owner == nullptr) {
        QVException::ASSERT(false, "TurnEndButton {0} has no owner, click ignored", propertyID);
        return;
    }
    // A full hand that may present nothing (the present phase marked no card) may end the turn.
    if (owner->GetCardDict() != nullptr && owner->GetCardDict()->Count() >= CARDS_THAT_FORBID_TURN_END &&
        ClassicRules::HasPresentableCard(owner)) {
        throw QVException(
            "Owner Player handcard is larger than CLASSIC_MAX_HAND_CARD, should not click TurnEnd!");
    }
    owner->OnPlayerDirectTurnEnd(true);
    SetShow(false);
}

} // namespace GameplayEngine
