#include "engine/turns/controls/ButtonBase.h"

#include "engine/actions/EngineActionBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/UICommands.h"

namespace GameplayEngine {

// ---- ButtonBase ----

ButtonBase::ButtonBase(const std::string& id, IGameplayInstance* instance) : UIBase(id, instance) {}

void ButtonBase::ValidateClick() {
    const bool shown = GetShow();
    const bool disabled = GetDisable();
    QVException::ASSERT(shown && !disabled, "Invalide click! mShow {0}, mDisable {1}", shown, disabled);
}

PlayerBase* ButtonBase::FindOwner() const {
    GameplayManagerBase* manager = GetGameplayManager();
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

void ButtonBase::SendAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    action->NeedServerBroadcast();
    action->NeedClientDigest();
}

// ---- SingleButtonBase ----

SingleButtonBase::SingleButtonBase(const std::string& id, IGameplayInstance* instance)
    : ButtonBase(id, instance) {}

void SingleButtonBase::OnClick() {
    ITimeRegulator* clock = mBaseGame != nullptr ? mBaseGame->GetTimeRegulator() : nullptr;
    const int64_t currentTick = clock != nullptr ? clock->GetTick() : 0;
    const int64_t lastTick = mlastTick.load();
    // The throttle keeps a person's double click from acting twice. A computer seat clicks once per
    // decision, and the second present of a combo may follow the first within a few ticks, how many
    // depending only on how fast the machine is: throttling it would drop the seat's move, and its match
    // would wait for it for ever. Its clicks always count, and so do they when a replay plays them back.
    if (lastTick != 0 && currentTick - lastTick <= QVSettings::CLICK_THROTTLE_GAPTICK &&
        !UICommands::IsComputerDecision()) {
        GELogger()->Info("Click Too Fast! Effect Throttled!");
        return;
    }
    OnClickImpl();
    mlastTick.store(currentTick);
}

// ---- YesNoButtonBase ----

YesNoButtonBase::YesNoButtonBase(const std::string& id, IGameplayInstance* instance)
    : ButtonBase(id, instance) {}

void YesNoButtonBase::SetYesDisable(bool value) {
    if (mYesDisable.exchange(value) != value) {
        NeedsRenderUpdate();
    }
}

void YesNoButtonBase::SetNoDisable(bool value) {
    if (mNoDisable.exchange(value) != value) {
        NeedsRenderUpdate();
    }
}

const ComponentAttributeTable& YesNoButtonBase::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&UIBase::UIBaseAttributeTable())
            .AddGetter<YesNoButtonBase>("mYesDisable",
                                        [](const YesNoButtonBase& b) { return b.GetYesDisable(); })
            .AddGetter<YesNoButtonBase>("mNoDisable",
                                        [](const YesNoButtonBase& b) { return b.GetNoDisable(); })
            .AddSetter<YesNoButtonBase>(
                "mYesDisable", [](YesNoButtonBase& b, const QVArg& v) { b.SetYesDisable(v.AsBool()); })
            .AddSetter<YesNoButtonBase>(
                "mNoDisable", [](YesNoButtonBase& b, const QVArg& v) { b.SetNoDisable(v.AsBool()); });
    return table;
}

// ---- ToggleButtonBase ----

ToggleButtonBase::ToggleButtonBase(const std::string& id, IGameplayInstance* instance)
    : ButtonBase(id, instance) {
    SetShow(true);
}

void ToggleButtonBase::OnClick() {
    ValidateClick();
    mToggle.store(!mToggle.load());
    NeedsRenderUpdate();
}

const ComponentAttributeTable& ToggleButtonBase::GetAttributeTable() const {
    static const ComponentAttributeTable table =
        ComponentAttributeTable(&UIBase::UIBaseAttributeTable())
            .AddGetter<ToggleButtonBase>("mToggle", [](const ToggleButtonBase& b) { return b.GetToggle(); });
    return table;
}

} // namespace GameplayEngine
