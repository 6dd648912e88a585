#pragma once

#include <string>
#include <vector>

#include "client/table/DialogViews.h"

namespace PalaceClient {

class GameplaySceneBase;

// The shown score running towards the new one: one point every third frame, up or down, and standing
// still when nothing was added. A text that is not a number stops it with an error.
class ScoreAnimation {
public:
    // False (and nothing animates) when either text is not a whole number.
    bool Start(const std::string& cachedScore, const std::string& addedScore);
    // One frame; the shown score after it.
    int Step();
    bool Running() const { return mRunning; }
    int Shown() const { return mShown; }
    int Target() const { return mTarget; }

private:
    bool mRunning = false;
    int mShown = 0;
    int mTarget = 0;
    int mFrames = 0;
};

// A countdown of real seconds: a 30 s wait ends after 30 s of real time whatever the game speed.
class RealSecondsCountdown {
public:
    void Start(int seconds);
    // Adds real time; true once when it reaches zero.
    bool Advance(double realSeconds);
    int SecondsLeft() const;
    bool Running() const { return mRunning; }
    void Stop() { mRunning = false; }

private:
    int mSeconds = 0;
    double mElapsed = 0;
    bool mRunning = false;
};

// The exits of the result screen, decided from the mode flags.
enum class ResultExit { BackToRoom, NextVSAIBattle, BackToStory, MainMenu };
ResultExit ExitForBackToRoom(bool isVSAIMode, bool isGuideMode);
ResultExit ExitForBackToMain(bool isVSAIMode, bool isGuideMode);
// The text key of the back button: "BACK_TO_GUIDE", "GUIDE_MODE_REMATCH" after a lost guide battle,
// "REPLAY_BACK_TO_MAIN" in a replay, none online.
std::string BackButtonKey(bool isGuideMode, bool isReplayMode, bool won);
// The story rewind index after a lost guide battle: max(0, index - 6).
int RewindPlayCount(int index);

// One row of the result panel.
class ClassicResultItem : public Platform::Component {
public:
    Platform::UI::UILabel* ResultLabel = nullptr;
    Platform::UI::UILabel* VPLabel = nullptr;
    Platform::UI::UILabel* NameLabel = nullptr;
    Platform::UI::UILabel* HPLabel = nullptr;
    void ShowResult(const std::string& playerID, const std::string& hp, const std::string& detail,
                    int winningStatus);
};

// The result screen of a match.
class ClassicGameResultDialogComponent : public DialogueBaseComponent {
public:
    Platform::SceneObject* WinTag = nullptr;
    Platform::SceneObject* LoseTag = nullptr;
    Platform::UI::UILabel* GameSummary = nullptr;
    std::vector<Platform::SceneObject*> PlayerResults;
    Platform::UI::UILabel* GameAddScore = nullptr;
    Platform::UI::UILabel* MMRChange = nullptr;
    Platform::UI::UILabel* ScoreChangeShow = nullptr;
    Platform::UI::UILabel* HideCardNotice = nullptr;
    Platform::UI::UISprite* HideCardTexture = nullptr;
    Platform::UI::UILabel* ButtonBackToMainLabel = nullptr;
    Platform::SceneObject* ButtonBackToRoom = nullptr;
    Platform::UI::UILabel* CountDownNumber = nullptr;
    GameplaySceneBase* ParentGameplayScene = nullptr;
    int WaitTime = 30;

    void HandleDialogueUpdate(bool bShow) override;
    void BackToRoom(bool triggeredByTimeout);
    void BackToMainScene();
    bool Showing() const { return mShowing; }
    const ScoreAnimation& Score() const { return mScore; }
    const RealSecondsCountdown& Countdown() const { return mCountdown; }

protected:
    void Update() override;

private:
    void ShowGameResult();
    ScoreAnimation mScore;
    RealSecondsCountdown mCountdown;
    bool mShowing = false;
};

} // namespace PalaceClient
