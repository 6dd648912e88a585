/*
 * A click on an OK or dismiss button is validated, passed to the parent dialog's matching handler,
 * and then hides the dialog and the button. The dialog base owns the buttons made for it and
 * destroys them with itself. The yes/no dialog adds one button of each kind, either while it is
 * being constructed or later through Constructor.
 */
#include "engine/turns/controls/DialogBase.h"

#include "engine/foundation/UIUitls.h"

namespace GameplayEngine {

// ---- DialogBase ----

DialogBase::DialogBase(const std::string& id, IGameplayInstance* instance) : UIBase(id, instance) {}

DialogBase::~DialogBase() {
    // Newest first, so a button made from another is gone before the one it came from.
    while (!mOwnedButtons.empty()) {
        mOwnedButtons.pop_back();
    }
}

// ---- DialogOKButton ----

DialogOKButton::DialogOKButton(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog)
    : SingleButtonBase(id, instance), mParentDialog(parentDialog) {}

void DialogOKButton::Activate(bool activate) {
    SetShow(activate);
}

void DialogOKButton::OnClickImpl() {
    ValidateClick();
    if (mParentDialog != nullptr) {
        // The handler runs before anything is hidden, so a dialog it shows again is still hidden
        // by the next call, and an exception from it leaves both shown.
        mParentDialog->OKBtnClicked();
        mParentDialog->SetShow(false);
    }
    SetShow(false);
}

// ---- DialogDismissButton ----

DialogDismissButton::DialogDismissButton(const std::string& id, IGameplayInstance* instance,
                                         DialogBase* parentDialog)
    : SingleButtonBase(id, instance), mParentDialog(parentDialog) {}

void DialogDismissButton::Activate(bool activate) {
    SetShow(activate);
}

void DialogDismissButton::OnClickImpl() {
    ValidateClick();
    // Without a parent, the click only hides the button.
    if (mParentDialog != nullptr) {
        mParentDialog->DismissBtnClicked();
        mParentDialog->SetShow(false);
    }
    SetShow(false);
}

// ---- YesNoDialogBase ----

YesNoDialogBase::YesNoDialogBase(const std::string& id, IGameplayInstance* instance)
    : DialogBase(id, instance) {
    // Within this constructor the call reaches YesNoDialogBase::Constructor, the default buttons.
    YesNoDialogBase::Constructor();
}

// Makes no buttons: a virtual call here could not reach a derived override, so Constructor must
// run later.
YesNoDialogBase::YesNoDialogBase(const std::string& id, IGameplayInstance* instance, DeferConstructor)
    : DialogBase(id, instance) {}

void YesNoDialogBase::Constructor() {
    mOKButton = CreateOwnedButton<DialogOKButton>(UIUitls::GetPropertyID<DialogOKButton>(propertyID),
                                                  mBaseGame, this);
    mDismissButton = CreateOwnedButton<DialogDismissButton>(
        UIUitls::GetPropertyID<DialogDismissButton>(propertyID), mBaseGame, this);
}

} // namespace GameplayEngine
