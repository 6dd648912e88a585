#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/InputEvent.h"
#include "platform/scene/Component.h"

namespace Platform::UI {
class UITestDriver;
}

namespace PalaceClient::VS {

// Plays the human seat of the VS table with the pointer, as a person would, through the UI's hit test:
// it answers an open dialog through its controls, picks a location a skill asks for, drags the first
// card it may play onto the first location that takes it, confirms a settlement and ends the turn.
//
// Every gesture is a row of pointer events that the player sends one per frame from its own Update: a
// tap is a press and, a frame later, the release; a drag is a press, ten moves and, after a moment over
// the location, the release. It never steps frames itself, so the frame loop that runs it (a test's or
// the game's own) drives the whole match.
class VSTablePointerPlayer : public Platform::Component {
public:
    // Rob: the rob's hand card window is open with the opponent's cards in its slots (pictured before the
    // pointer picks one).
    enum class Milestone { Registered, DragOverLocation, Effect, Result, Stalled, Rob };

    int mFramesPerAction = 12;
    int mCooldownFrames = 45;
    // Frames in which nothing happens (no press, no drop, and no change of the match reaching the views)
    // after which the run counts as stalled (reported once).
    int mStallFrames = 60 * 40;
    std::function<void(Milestone)> mOnMilestone;

    VSTablePointerPlayer();
    ~VSTablePointerPlayer() override;

    int Presses() const { return mPresses; }
    int Drops() const { return mDrops; }
    bool ResultShown() const { return mResult; }
    bool Reached(Milestone milestone) const;
    const std::vector<std::string>& Log() const { return mLog; }

protected:
    void Update() override;

private:
    // One frame's part of a gesture.
    struct Step {
        enum class Kind { Press, Move, Release, Hold, HeldOverLocation };
        Kind mKind = Kind::Press;
        float mX = 0;
        float mY = 0;
        // Press: the object the press must land on (or inside); a press that lands elsewhere ends the
        // gesture. Release: the object tapped, for the log.
        std::string mPath;
        bool mDrop = false;
    };

    bool Usable(Platform::SceneObject* object) const;
    bool PressFirstUsable(const std::vector<Platform::SceneObject*>& candidates);
    void QueueTap(const std::string& path, float x, float y);
    void RunStep();
    void Send(Platform::Gfx::InputEvent::Type type, float x, float y);
    // A skill effect is on the screen (it plays over the board and its dialogs).
    bool EffectPlaying() const;
    bool TryDialog();
    bool TryTargetLocation();
    bool TryTargetPlayer();
    bool TryPickBoardCard();
    bool TryDragCard();
    bool TryRobReturn();
    bool TryButton(const std::string& name);
    void Milestone_(Milestone milestone);
    void NoteProgress();

    std::unique_ptr<Platform::UI::UITestDriver> mDriver;
    std::deque<Step> mSteps;
    int mFrame = 0;
    int mPresses = 0;
    int mDrops = 0;
    int mLastActionFrame = 0;
    uint64_t mSeenViewUpdates = 0;
    bool mRegistered = false;
    bool mEffectSeen = false;
    bool mResult = false;
    // The rob's card is taken: the own turn goes on once a hand card is given back (tap a hand card, then
    // "Return card").
    bool mRobReturnPending = false;
    // The own hand's cards when the rob's card was taken.
    std::set<std::string> mHandBeforeRob;
    std::map<std::string, int> mLastPress;
    std::vector<std::string> mLog;
    std::map<Milestone, bool> mReached;
};

} // namespace PalaceClient::VS
