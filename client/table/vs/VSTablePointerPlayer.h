#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace Platform::UI {
class UITestDriver;
}

namespace PalaceClient::VS {

// Plays the human seat of the VS table with the pointer, as a person would, through the UI's hit test:
// it answers an open dialog through its controls, picks a location a skill asks for, drags the first
// card it may play onto the first location that takes it, confirms a settlement and ends the turn.
class VSTablePointerPlayer : public Platform::Component {
public:
    // Rob: the rob's hand card window is open with the opponent's cards in its slots (pictured before the
    // pointer picks one).
    enum class Milestone { Registered, DragOverLocation, Effect, Result, Stalled, Rob };

    int mFramesPerAction = 12;
    int mCooldownFrames = 45;
    // Frames without any press or drop after which the run counts as stalled (reported once).
    int mStallFrames = 60 * 40;
    std::function<void(Milestone)> mOnMilestone;

    VSTablePointerPlayer();
    ~VSTablePointerPlayer() override;

    int Presses() const { return mPresses; }
    int Drops() const { return mDrops; }
    bool ResultShown() const { return mResult; }
    const std::vector<std::string>& Log() const { return mLog; }

protected:
    void Update() override;

private:
    bool Usable(Platform::SceneObject* object) const;
    bool PressFirstUsable(const std::vector<Platform::SceneObject*>& candidates);
    bool TryDialog();
    bool TryTargetLocation();
    bool TryTargetPlayer();
    bool TryPickBoardCard();
    bool TryDragCard();
    bool TryButton(const std::string& name);
    void Milestone_(Milestone milestone);

    std::unique_ptr<Platform::UI::UITestDriver> mDriver;
    int mFrame = 0;
    int mPresses = 0;
    int mDrops = 0;
    int mLastActionFrame = 0;
    bool mRegistered = false;
    bool mEffectSeen = false;
    bool mResult = false;
    bool mDragHeld = false;
    std::map<std::string, int> mLastPress;
    std::vector<std::string> mLog;
    std::map<Milestone, bool> mReached;
};

} // namespace PalaceClient::VS
