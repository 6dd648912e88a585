#pragma once

#include <atomic>
#include <string>

#include "engine/turns/controls/DialogBase.h"

namespace GameplayEngine {

class SeizePowerButton;

// Confirms seizing power and shows the reward. Its OK (or the OnSeizePowerConfirmed command, which calls
// OKBtnClicked directly and so is not throttled) seizes power, disables the seize-power button and,
// unless the player turned it off, ends the turn at once.
class SeizePowerConfirmationDialog : public YesNoDialogBase {
public:
    static constexpr int DEFAULT_HP_REWARD = 10;

    // Registers with its OK and dismiss buttons and starts deactivated.
    SeizePowerConfirmationDialog(const std::string& id, IGameplayInstance* instance,
                                 SeizePowerButton* parentButton);

    // Activate: the reward is read from the VS rules at this moment, and the dialog and its buttons are
    // shown. Deactivate: all three hidden.
    void Activate(bool activate);
    void OKBtnClicked() override;
    // The OnSeizePowerDisableDirectEndTurn command: the turn no longer ends with the seizure, for the rest
    // of the match.
    void OnDisableDirectEndTurn();

    int GetHPRewardAmount() const { return mHPRewardAmount.load(); }
    bool GetDirectEndTurn() const { return mDirectEndTurn.load(); }
    SeizePowerButton* GetParentButton() const { return mParentButton; }

    // The owner's seize-power reward as the VS match manager reckons it (10 plus a positive loyalty lead
    // over the scenes); 10 under any other manager.
    int ComputeOwnerSeizePowerAmount() const;

    const ComponentAttributeTable& GetAttributeTable() const override;

protected:
    std::atomic<int> mHPRewardAmount{DEFAULT_HP_REWARD};
    std::atomic<bool> mDirectEndTurn{true};
    SeizePowerButton* const mParentButton;

private:
    // Sends the SeizePowerAction of the owner, with the amount computed now, to the match manager.
    void OwnerSeizePower();
};

} // namespace GameplayEngine
