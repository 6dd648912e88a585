#pragma once

#include <string>

#include "engine/turns/controls/ButtonBase.h"

namespace GameplayEngine {

// Confirms a VS scene settlement: sends SceneSettlementConfirmAction for the owner. The settlement
// confirm phase shows and hides it; a click leaves it shown.
class SceneSettlementConfirmButton : public SingleButtonBase {
public:
    SceneSettlementConfirmButton(const std::string& id, IGameplayInstance* instance);

protected:
    void OnClickImpl() override;
};

} // namespace GameplayEngine
