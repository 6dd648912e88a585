#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/UIBase.h"
#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

// The engine side of a dialog: the state its widget draws and the reactions to its buttons. A dialog
// lives for the whole match; its phase activates it when it starts and deactivates it when it ends.
// A dialog creates and owns its buttons; they are destroyed with it.
class DialogBase : public UIBase {
public:
    DialogBase(const std::string& id, IGameplayInstance* instance);
    ~DialogBase() override;

    // A dialog has no per-frame work and leaves the update loop at once.
    bool Update() override { return true; }

    // What the dismiss and OK buttons ask of their dialog; nothing here.
    virtual void DismissBtnClicked() {}
    virtual void OKBtnClicked() {}

protected:
    // Makes a button that the dialog owns; the button registers itself under its ID.
    template <class Button, class... Args>
    Button* CreateOwnedButton(Args&&... args) {
        auto button = std::make_unique<Button>(std::forward<Args>(args)...);
        Button* raw = button.get();
        mOwnedButtons.push_back(std::move(button));
        return raw;
    }

private:
    // Destroyed, newest first, before the dialog itself leaves the registry.
    std::vector<std::unique_ptr<ComponentBase>> mOwnedButtons;
};

// The button that confirms its dialog.
class DialogOKButton : public SingleButtonBase {
public:
    DialogOKButton(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog);

    // shown := activate.
    virtual void Activate(bool activate);

    DialogBase* GetParentDialog() const { return mParentDialog; }

protected:
    // ValidateClick; the parent's OKBtnClicked; the parent and the button are hidden. A button without a
    // parent only hides itself.
    void OnClickImpl() override;

    DialogBase* const mParentDialog;
};

// The button that dismisses its dialog.
class DialogDismissButton : public SingleButtonBase {
public:
    DialogDismissButton(const std::string& id, IGameplayInstance* instance, DialogBase* parentDialog);

    // shown := activate.
    virtual void Activate(bool activate);

    DialogBase* GetParentDialog() const { return mParentDialog; }

protected:
    // ValidateClick; the parent's DismissBtnClicked; the parent and the button are hidden.
    void OnClickImpl() override;

    DialogBase* const mParentDialog;
};

// A dialog with an OK and a dismiss button.
//
// Construction. The dialog registers, then its Constructor makes the two buttons. A C++ constructor
// cannot reach an override in a class that is not built yet, so a dialog that overrides Constructor (to
// make buttons of its own kinds or under its own IDs) builds its base with DEFER_CONSTRUCTOR and calls
// Constructor() itself at the end of its own constructor; the default Constructor registers the buttons
// under "<dialogID>_DialogOKButton" and "<dialogID>_DialogDismissButton".
class YesNoDialogBase : public DialogBase {
public:
    struct DeferConstructor {};
    static constexpr DeferConstructor DEFER_CONSTRUCTOR{};

    YesNoDialogBase(const std::string& id, IGameplayInstance* instance);

    DialogOKButton* GetOKButton() const { return mOKButton; }
    DialogDismissButton* GetDismissButton() const { return mDismissButton; }

protected:
    // Registers the dialog only; the derived class calls Constructor().
    YesNoDialogBase(const std::string& id, IGameplayInstance* instance, DeferConstructor);

    // Makes and registers the OK and dismiss buttons with this dialog as their parent.
    virtual void Constructor();

    DialogDismissButton* mDismissButton = nullptr;
    DialogOKButton* mOKButton = nullptr;
};

} // namespace GameplayEngine
