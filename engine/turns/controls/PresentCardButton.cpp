#include "engine/turns/controls/PresentCardButton.h"

#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {

PresentCardButton::PresentCardButton(const std::string& id, IGameplayInstance* instance)
    : SelectCardOKButton(id, instance, nullptr, 1) {}

void PresentCardButton::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    SelectCardOKButton::HandleAction(action);
    Cards::CardBase* card = mTargetCard.load();
    if (card == nullptr) {
        SetShow(false);
        return;
    }
    SetShow(true);
    SetDisable(!card->GetIsDiscardable());
    // A hold skill that forbids presenting this card disables the button and says why.
    Cards::NormalCardPresentCondition condition(card, this);
    Cards::CardUtil::CheckAndExcuteHoldSkill(mBaseGame, condition);
}

void PresentCardButton::OnClickImpl() {
    ValidateClick();
    Cards::CardBase* card = mTargetCard.load();
    if (card == nullptr) {
        // A discard naming no card would be refused by every client; nothing is sent.
        QVException::ASSERT(false, "PresentCardButton clicked without a selected card, nothing sent");
        return;
    }
    GELogger()->Info("Selected Card {0} ID {1}", card->GetClassName(), card->GetPropertyID());
    card->OnDiscarded(false, nullptr);
    Activate(false);
}

} // namespace GameplayEngine
