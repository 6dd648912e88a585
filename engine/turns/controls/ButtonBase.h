#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/UIBase.h"

namespace GameplayEngine {

class PlayerBase;

namespace Actions {
class EngineActionBase;
}

// The engine side of every button of a match. The screen draws the shown and disabled flags and turns a
// tap into a UI command; the command calls one operation of the button on the thread that issued it (the
// main thread, a phase's computer-support thread, a script thread or a timer thread). A click therefore
// takes no engine lock: it only changes flags of its own button (and its dialog), which are atomic, and
// creates actions in the calling thread's pending list, which the command stream hands to the instance's
// shared queues before it returns. Every change of selection or targeting state arrives later through
// actions digested on the engine thread.
class ButtonBase : public UIBase {
public:
    ButtonBase(const std::string& id, IGameplayInstance* instance);

    // A button has no per-frame work and leaves the update loop at once.
    bool Update() override { return true; }

    // A click should only reach a shown, enabled button. One that does not is logged as an assertion and
    // still carried out, so that a script or a late tap never stalls a phase that waits for the click.
    void ValidateClick();

protected:
    // The instance's owner seat, or null when the instance has no match manager or no owner yet.
    PlayerBase* FindOwner() const;
    // Marks the action for digestion on this client and for broadcast to the others.
    static void SendAction(const std::shared_ptr<Actions::EngineActionBase>& action);
};

// A button that a single tap triggers. Taps on the same button within 10 engine ticks of the last one
// that was accepted are dropped, so a double tap (or a script racing a player) never acts twice.
class SingleButtonBase : public ButtonBase {
public:
    SingleButtonBase(const std::string& id, IGameplayInstance* instance);

    // The throttle, then OnClickImpl.
    void OnClick();

    // The tick of the last accepted click; 0 before the first.
    int64_t GetLastTick() const { return mlastTick.load(); }

protected:
    virtual void OnClickImpl() = 0;

    // Written by the clicking thread, read by the next click, which may come from another thread.
    std::atomic<int64_t> mlastTick{0};
};

// A button with two halves, such as the draw-or-trade choice. Its halves are reached by their own
// commands and are not throttled.
class YesNoButtonBase : public ButtonBase {
public:
    YesNoButtonBase(const std::string& id, IGameplayInstance* instance);

    virtual void OnYes() = 0;
    virtual void OnNo() = 0;

    // The disabled state of each half, drawn by the screen; a change marks a render update.
    bool GetYesDisable() const { return mYesDisable.load(); }
    void SetYesDisable(bool value);
    bool GetNoDisable() const { return mNoDisable.load(); }
    void SetNoDisable(bool value);

    const ComponentAttributeTable& GetAttributeTable() const override;

private:
    std::atomic<bool> mYesDisable{false};
    std::atomic<bool> mNoDisable{false};
};

// A button that flips a state on each tap; shown from construction and not throttled.
class ToggleButtonBase : public ButtonBase {
public:
    ToggleButtonBase(const std::string& id, IGameplayInstance* instance);

    // ValidateClick, then the toggle flips.
    virtual void OnClick();

    bool GetToggle() const { return mToggle.load(); }

    const ComponentAttributeTable& GetAttributeTable() const override;

protected:
    std::atomic<bool> mToggle{false};
};

} // namespace GameplayEngine
