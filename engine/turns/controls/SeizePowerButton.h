#pragma once

#include <memory>
#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

class SeizePowerConfirmationDialog;

// The VS seize-power button ("SeizePowerButton"). A click opens its confirmation dialog
// ("SeizePowerConfirmationDialog"), which the button creates and owns.
class SeizePowerButton : public SingleButtonBase {
public:
    SeizePowerButton(const std::string& id, IGameplayInstance* instance);
    ~SeizePowerButton() override;

    // The VS present phase's ShowSeizePowerButton: shown := show, disabled := not enable.
    void ShowSeizePowerButton(bool show, bool enable);

    SeizePowerConfirmationDialog* GetConfirmationDialog() const { return mConfirmationDialog; }

protected:
    // ValidateClick; the confirmation dialog is activated.
    void OnClickImpl() override;

    SeizePowerConfirmationDialog* mConfirmationDialog = nullptr;

private:
    std::unique_ptr<SeizePowerConfirmationDialog> mConfirmationDialogOwned;
};

} // namespace GameplayEngine
