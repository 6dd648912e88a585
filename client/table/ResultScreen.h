#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/table/DialogViews.h"
#include "engine/turns/controls/GameResultDialogBase.h"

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

// The requests a showing of the result makes, decided from the mode flags and the engine's result.
struct ResultRequests {
    bool mStats = false;      // report the result to the player's stats (VS-AI and guide battles)
    bool mVSAIRecord = false; // count it in the VS-AI record
    bool mReward = false;     // ask the battle reward (a won VS match that is not a replay)
    int mHpDifference = 0;    // |total of result 0 - total of result 1|, for the reward
};
ResultRequests ResultRequestsFor(bool isVSAIMode, bool isGuideMode, bool isReplayMode, bool vsMatch, bool won,
                                 const std::vector<int>& totalHPs);

// One row of the result panel.
// The name a result row gives a seat. The VS table's panels call a seat nobody named "Opponent", so its
// result rows do too; the Classic table, with up to four seats, names such a seat by its ID.
std::string ResultSeatName(const std::string& playerID, bool vsTable);
// The engine's summary line, with a winner it names by ID called as its result row calls it.
std::string ResultSummary(const std::string& engineSummary,
                          const std::vector<GameplayEngine::GameResultDialogBase::PlayerResult>& results,
                          bool vsTable);

class ClassicResultItem : public Platform::Component {
public:
    bool mVSTable = false;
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
    // Starts the stats report and the reward request that `requests` names (routines on later frames).
    void StartResultRequests(const ResultRequests& requests, bool won);
    // The story layer names the card-set type a guide battle's chapter rewards (the table does not know
    // the story); without it the default card group's type counts. Arguments: the chapter path and the
    // default group's type; the answer is a type number (-1 for none).
    static void
    SetChapterCardSetHook(std::function<int(const std::string& chapterPath, int defaultType)> hook);
    // The verdicts of the two requests once answered (for the developer panel and tests).
    std::optional<bool> StatsAnswer() const { return mStatsAnswer; }
    std::optional<bool> RewardAnswer() const { return mRewardAnswer; }
    void BackToRoom(bool triggeredByTimeout);
    void BackToMainScene();
    bool Showing() const { return mShowing; }
    const ScoreAnimation& Score() const { return mScore; }
    const RealSecondsCountdown& Countdown() const { return mCountdown; }

protected:
    void Update() override;

private:
    void ShowGameResult();
    Platform::Routine ReportStats(bool won);
    Platform::Routine RequestReward(int hpDifference, std::string cardSetType);
    std::optional<bool> mStatsAnswer;
    std::optional<bool> mRewardAnswer;
    ScoreAnimation mScore;
    RealSecondsCountdown mCountdown;
    bool mShowing = false;
};

} // namespace PalaceClient
