#include "engine/turns/controls/VSAuditDialog.h"

#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/SkillBase.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/CardInfoIcon.h"
#include "engine/turns/controls/DialogBase.h"
#include "engine/turns/controls/VSDialogs.h"

namespace GameplayEngine {

VSAuditDialog::VSAuditDialog(const std::string& id, IGameplayInstance* instance, Cards::SkillBase* auditSkill)
    : SelectCategoryDialog(id, instance), mAuditSkill(auditSkill) {}

void VSAuditDialog::ActivateWithSourceCard(Cards::CardBase* card) {
    mSourceCard.store(card);
    Activate(true);
}

void VSAuditDialog::Activate(bool activate) {
    SelectCategoryDialog::Activate(activate);
    if (!activate) {
        mSourceCard.store(nullptr);
        return;
    }
    // The shared category dialog closes the icons of categories an exempt card protects. That rule
    // belongs to the Classic cards (the Classic prince shields the royals while the Classic king is in
    // play, which never ends in a VS match); no VS card protects a category, so the audit may name any.
    for (CardInfoIcon* icon : GetCategoryIcons()) {
        icon->SetAvailibility(true);
    }
}

int VSAuditDialog::GetPlayerSelectableCardCount(PlayerBase* player) {
    if (player == nullptr) {
        return 0;
    }
    return static_cast<int>(VSDialogUtil::GetHandAndSceneCardList(player).size());
}

void VSAuditDialog::OKBtnClicked() {
    Cards::CardBase* source = mSourceCard.load();
    PlayerBase* owner = VSDialogUtil::GetOwnerSeat(*this);
    const bool sourceValid = source != nullptr && owner != nullptr && source->GetCardOwner() == owner;
    QVException::ASSERT(sourceValid, "VSAuditDialog OK without a source card of the owner");
    CardInfoIcon* selected = GetSelectedCategory();
    PlayerBase* target = GetTargetPlayer();
    if (sourceValid && selected != nullptr && target != nullptr) {
        auto action = std::make_shared<Actions::VSAuditProcessAction>(
            mAuditSkill != nullptr ? mAuditSkill->GetPropertyID() : std::string(), mBaseGame);
        action->Init(selected->GetCategory(), source->GetPropertyID(), owner->GetID(), target->GetID());
        action->NeedServerBroadcast();
        action->NeedClientDigest();
        GELogger()->Info("VSAuditDialog OKBtnClicked. Send VSAuditProcessAction");
    } else if (sourceValid) {
        QVException::ASSERT(false, "VSAuditDialog OK without a category or a target");
    }
    InitDialog(false);
}

namespace {

// The audit skill builds its category dialog through the card layer's maker table; the VS inspect skill
// builds the shared inspect result dialog there too, with its own confirm button.
[[maybe_unused]] const bool gVSAuditDialogMakersRegistered = [] {
    Cards::VSSkillDialogFactory::Register(
        "VSAuditDialog",
        [](const std::string& dialogID, Cards::SkillBase& skill, IGameplayInstance* instance,
           const std::string&) -> std::unique_ptr<DialogBase> {
            return std::make_unique<VSAuditDialog>(dialogID, instance, &skill);
        });
    Cards::VSSkillDialogFactory::Register(
        "InspectResultDialog",
        [](const std::string& dialogID, Cards::SkillBase&, IGameplayInstance* instance,
           const std::string& option) -> std::unique_ptr<DialogBase> {
            InspectResultDialog::ConfirmButtonFactory confirm;
            if (option == "VSInspectConfirmBtn") {
                confirm = [](const std::string& id, IGameplayInstance* buttonInstance,
                             DialogBase* dialog) -> std::unique_ptr<DialogOKButton> {
                    return std::make_unique<VSInspectConfirmBtn>(id, buttonInstance, dialog);
                };
            }
            return std::make_unique<InspectResultDialog>(dialogID, instance, std::move(confirm));
        });
    return true;
}();

} // namespace

} // namespace GameplayEngine
