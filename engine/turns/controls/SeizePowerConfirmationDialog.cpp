#include "engine/turns/controls/SeizePowerConfirmationDialog.h"

#include <memory>

#include "engine/actions/TurnActions.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/VSGameplayManager.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/SeizePowerButton.h"

namespace GameplayEngine {

SeizePowerConfirmationDialog::SeizePowerConfirmationDialog(const std::string& id, IGameplayInstance* instance,
                                                           SeizePowerButton* parentButton)
    : YesNoDialogBase(id, instance), mParentButton(parentButton) {
    Activate(false);
}

int SeizePowerConfirmationDialog::ComputeOwnerSeizePowerAmount() const {
    // The reward rule lives with the VS match manager alone; outside a VS match there is no board to lead
    // on, so the reward is the base one.
    const auto* manager = dynamic_cast<const VSGameplayManager*>(GetGameplayManager());
    return manager != nullptr ? manager->GetOwnerSeizePowerAmount() : DEFAULT_HP_REWARD;
}

void SeizePowerConfirmationDialog::Activate(bool activate) {
    if (activate) {
        mHPRewardAmount.store(ComputeOwnerSeizePowerAmount());
        NeedsRenderUpdate();
    }
    if (mOKButton != nullptr) {
        mOKButton->Activate(activate);
    }
    if (mDismissButton != nullptr) {
        mDismissButton->Activate(activate);
    }
    SetShow(activate);
}

void SeizePowerConfirmationDialog::OwnerSeizePower() {
    GameplayManagerBase* manager = GetGameplayManager();
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    if (owner == nullptr) {
        QVException::ASSERT(false, "SeizePowerConfirmationDialog: no owner seat, nothing sent");
        return;
    }
    // The amount is taken again now: the scenes may have changed since the dialog opened.
    auto seize = std::make_shared<Actions::SeizePowerAction>(manager->GetPropertyID(), mBaseGame);
    seize->Init(owner->GetID(), ComputeOwnerSeizePowerAmount());
    seize->NeedClientDigest();
    seize->NeedServerBroadcast();
}

void SeizePowerConfirmationDialog::OKBtnClicked() {
    OwnerSeizePower();
    if (mParentButton != nullptr) {
        mParentButton->SetDisable(true);
    }
    Activate(false);
    if (mDirectEndTurn.load()) {
        GameplayManagerBase* manager = GetGameplayManager();
        if (PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr) {
            owner->OnPlayerDirectTurnEnd(true);
        }
    }
}

void SeizePowerConfirmationDialog::OnDisableDirectEndTurn() {
    mDirectEndTurn.store(false);
}

const ComponentAttributeTable& SeizePowerConfirmationDialog::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&UIBase::UIBaseAttributeTable())
            .AddGetter<SeizePowerConfirmationDialog>(
                "mHPRewardAmount",
                [](const SeizePowerConfirmationDialog& d) { return d.GetHPRewardAmount(); })
            .AddGetter<SeizePowerConfirmationDialog>(
                "mDirectEndTurn", [](const SeizePowerConfirmationDialog& d) { return d.GetDirectEndTurn(); });
    return table;
}

} // namespace GameplayEngine
