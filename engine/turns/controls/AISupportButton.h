#pragma once

#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

class PlayerBase;

// Switches computer support for the owner on and off. The toggle is compared with the owner's connection
// status, so pressing it while the status already matches (computer support that a time-out started)
// only brings the toggle in line and sends nothing.
class AISupportButton : public ToggleButtonBase {
public:
    AISupportButton(const std::string& id, IGameplayInstance* instance, PlayerBase* ownerPlayer);

    // ValidateClick and flip; then a PlayerConnectionChangeAction for the owner (AISupport when the
    // toggle is on, Connected when it is off) unless the owner's status already matches.
    void OnClick() override;

    PlayerBase* GetOwnerPlayer() const { return mOwnerPlayer; }

protected:
    PlayerBase* const mOwnerPlayer;
};

} // namespace GameplayEngine
