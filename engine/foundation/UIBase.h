#pragma once

#include <atomic>
#include <string>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// A component that the screen shows as a widget (the engine's buttons and dialogs). The shown and
// disabled flags are written by UI commands on the thread that issues them and read by the render pass,
// so they are atomic. A widget is never static and never joins the update loop.
class UIBase : public ComponentBase {
public:
    UIBase(const std::string& id, IGameplayInstance* instance);

    // The mShow property. Setting a different value stores it and marks a render update.
    bool GetShow() const { return _bShown.load(); }
    void SetShow(bool value);
    // The mDisable property, with the same rule.
    bool GetDisable() const { return _bDisable.load(); }
    void SetDisable(bool value);

    // Shown and not disabled.
    bool IsAvailable() const { return GetShow() && !GetDisable(); }

    // Not implemented: throws std::logic_error.
    bool Update() override;

    const ComponentAttributeTable& GetAttributeTable() const override;
    static const ComponentAttributeTable& UIBaseAttributeTable();

private:
    std::atomic<bool> _bShown{false};
    std::atomic<bool> _bDisable{false};
};

} // namespace GameplayEngine
