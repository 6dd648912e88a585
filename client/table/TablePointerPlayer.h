#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace PalaceClient {

// Plays the human seat of the Classic table with the pointer, as a person would: every few frames it
// presses the first control that is shown and enabled, in a fixed order of priority, at its place on the
// screen (through the UI's hit test, never through the engine's commands). Used by the developer
// launch's --autoplay and by the screen test.
class TablePointerPlayer : public Platform::Component {
public:
    enum class Milestone { Registered, DialogOpen, Progress, Result };

    // Frames between two presses.
    int mFramesPerAction = 10;
    // Frames a pressed control rests before it may be pressed again.
    int mCooldownFrames = 40;
    // Frames a dialog window stays open before its picture milestone: it is filled after the frame it
    // opens in, and the picture should show it filled.
    int mDialogSettleFrames = 12;
    // Sends one emoji through the emoji panel early in the match (pictures "emoji-panel", "emoji-shown").
    bool mSendEmoji = false;
    // Presses between two progress milestones (0: none).
    int mProgressEvery = 0;
    // Called at each milestone with a name for its picture: the first frame the table is bound
    // ("registered"), each kind of dialog window the first time it is open and filled (the window's
    // name), every mProgressEvery presses ("progress-N"), the first two played cards in flight
    // ("played-card-1", "played-card-2"), the result ("result").
    std::function<void(Milestone, const std::string&)> mOnMilestone;

    int Presses() const { return mPresses; }
    // The result window is open (its picture milestone follows 20 frames later).
    bool ResultShown() const { return mResult; }
    const std::vector<std::string>& PressedPaths() const { return mPressed; }
    // The names of the dialog windows open now (for the message of a stalled run).
    std::vector<std::string> OpenDialogs() const;

protected:
    void Update() override;

private:
    // The first control to press now, or null.
    Platform::SceneObject* ChooseControl();
    bool Usable(Platform::SceneObject* object) const;
    void Press(Platform::SceneObject* object);

    int mFrame = 0;
    int mPresses = 0;
    int mHandTurn = 0;
    int mLastHandPress = -1000;
    int mResultFrame = 0;
    bool mRegistered = false;
    std::map<std::string, int> mDialogOpenSince; // dialog window -> frame it was first seen open
    std::set<std::string> mDialogsPictured;
    int mProgressShots = 0;
    int mFlightsPictured = 0;
    const void* mFlightSeen = nullptr;
    bool mResult = false;
    std::map<std::string, int> mLastPress;
    std::vector<std::string> mPressed;
};

} // namespace PalaceClient
