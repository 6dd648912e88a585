#include "engine/turns/controls/GameSpeedButton.h"

#include <algorithm>

#include "engine/foundation/GPLogger.h"
#include "engine/match/GameplayManagerBase.h"

namespace GameplayEngine {

GameSpeedButton::GameSpeedButton(const std::string& id, IGameplayInstance* instance)
    : SingleButtonBase(id, instance) {
    GameplayManagerBase* manager = GetGameplayManager();
    const int managerSpeed = manager != nullptr ? manager->GetGameSpeed() : 1;
    mSpeedLevel.store(std::max(1, managerSpeed / SPEED_UNIT));
}

void GameSpeedButton::Activate(bool activate) {
    SetShow(activate);
}

void GameSpeedButton::SetGameSpeed(int value) {
    if (value == mSpeedLevel.load()) {
        return;
    }
    const int level = value > mUpperBound ? value - mUpperBound : value;
    mSpeedLevel.store(level);
    if (GameplayManagerBase* manager = GetGameplayManager()) {
        manager->SetGameSpeed(level * SPEED_UNIT);
    }
    NeedsRenderUpdate();
}

void GameSpeedButton::OnClickImpl() {
    ValidateClick();
    SetGameSpeed(mSpeedLevel.load() + 1);
    GELogger()->Info("Current Game Speed: {0}", mSpeedLevel.load());
}

const ComponentAttributeTable& GameSpeedButton::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&UIBase::UIBaseAttributeTable())
            .AddGetter<GameSpeedButton>("mGameSpeed",
                                        [](const GameSpeedButton& b) { return b.GetGameSpeed(); })
            .AddSetter<GameSpeedButton>("mGameSpeed", [](GameSpeedButton& b, const QVArg& v) {
                b.SetGameSpeed(static_cast<int>(v.AsInt64()));
            });
    return table;
}

} // namespace GameplayEngine
