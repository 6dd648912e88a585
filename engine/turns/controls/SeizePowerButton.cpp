#include "engine/turns/controls/SeizePowerButton.h"

#include "engine/turns/controls/SeizePowerConfirmationDialog.h"

namespace GameplayEngine {

namespace {

constexpr const char* CONFIRMATION_DIALOG_ID = "SeizePowerConfirmationDialog";

} // namespace

SeizePowerButton::SeizePowerButton(const std::string& id, IGameplayInstance* instance)
    : SingleButtonBase(id, instance) {
    mConfirmationDialogOwned =
        std::make_unique<SeizePowerConfirmationDialog>(CONFIRMATION_DIALOG_ID, instance, this);
    mConfirmationDialog = mConfirmationDialogOwned.get();
}

SeizePowerButton::~SeizePowerButton() = default;

void SeizePowerButton::ShowSeizePowerButton(bool show, bool enable) {
    SetShow(show);
    SetDisable(!enable);
}

void SeizePowerButton::OnClickImpl() {
    ValidateClick();
    mConfirmationDialog->Activate(true);
}

} // namespace GameplayEngine
