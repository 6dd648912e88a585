#pragma once

#include <string>
#include <vector>

#include "engine/turns/controls/GameResultDialogBase.h"

namespace GameplayEngine {

// The Classic result ("ClassicGameResultDialog"). The winner's ally counts as winning too, so the owner
// wins when the winner is the owner or the owner's ally.
class ClassicGameResultDialog : public GameResultDialogBase {
public:
    ClassicGameResultDialog(const std::string& id, IGameplayInstance* instance);

    void SetResult(const std::vector<PlayerBase*>& players) override;
};

} // namespace GameplayEngine
