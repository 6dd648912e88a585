/*
 * Runs the result dialog at the end of a match: it fills in the winner, rows and score, sends the
 * follow-up requests and leads to the next scene. HandleDialogueUpdate is the entry and does its
 * work once; it shows the result, picks requests and button texts through the small pure
 * functions, and may start the countdown. Update then moves the score and the countdown each
 * frame. A button or the timeout ends in BackToRoom or BackToMainScene, which choose the exit from
 * the mode flags held in DataCtr.
 */
#include "client/table/ResultScreen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "client/foundation/ClientEnvironment.h"
#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/bots/Automata.h"
#include "client/table/ClassicViews.h"
#include "client/table/InGameSceneManager.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/turns/controls/GameResultDialogBase.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/SettingsStore.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISprite.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
namespace Engine = GameplayEngine;

namespace {

// Skips objects already in the wanted state, so SetActive is called only for a real change.
void SetActive(Platform::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active)
        object->SetActive(active);
}

// Accepts text only if std::stoi consumes all of it: "12" gives 12, while "12a" stops after two of
// three characters and gives nothing. Empty text and values beyond int make stoi throw, which also
// gives nothing.
std::optional<int> WholeNumber(const std::string& text) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used != text.size())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The text of a key, or the table's own English words when the text tables do not name it yet.
std::string TextOr(const std::string& key, const std::string& fallback) {
    const std::string text = WordParser::Instance().getMessage(key);
    return text.empty() || text == key ? fallback : text;
}

} // namespace

// Prepares a count from the cached score to the sum: "1200" and "15" show 1200 and aim at 1215.
// Returns false when either text is not a whole number; the animation is then stopped, with the
// shown and target values left as they were.
bool ScoreAnimation::Start(const std::string& cachedScore, const std::string& addedScore) {
    mRunning = false;
    mFrames = 0;
    const auto cached = WholeNumber(cachedScore);
    // An empty addition means no server result and counts as 0, not as an error.
    const auto added = addedScore.empty() ? std::optional<int>(0) : WholeNumber(addedScore);
    if (!cached || !added)
        return false;
    mShown = *cached;
    mTarget = *cached + *added;
    // With nothing to add there is no animation, yet Start still succeeds.
    mRunning = mShown != mTarget;
    return true;
}

// Moves one point on every third call: two calls only count, and the next one changes the value. A
// gain of 15 points therefore takes 45 calls. Once stopped it keeps returning the final value.
int ScoreAnimation::Step() {
    if (!mRunning)
        return mShown;
    if (mFrames < 2) {
        ++mFrames;
        return mShown;
    }
    mFrames = 0;
    // Counts down as well as up, since a lost match can carry a negative addition.
    mShown += mTarget > mShown ? 1 : -1;
    if (mShown == mTarget)
        mRunning = false;
    return mShown;
}

void RealSecondsCountdown::Start(int seconds) {
    mSeconds = seconds;
    mElapsed = 0;
    mRunning = true;
}

// Returns true only on the call that reaches the limit; it clears mRunning, so later calls give
// false until Start runs again.
bool RealSecondsCountdown::Advance(double realSeconds) {
    if (!mRunning)
        return false;
    mElapsed += realSeconds;
    if (mElapsed >= mSeconds) {
        mRunning = false;
        return true;
    }
    return false;
}

// With 10 seconds set and 2.9999999 elapsed, the allowance lifts the sum past 3 and 7 is shown
// instead of 8. The lower bound of 0 covers a long last frame that overshoots the limit.
int RealSecondsCountdown::SecondsLeft() const {
    // A small allowance keeps a sum of frame times that falls just short of a whole second from
    // showing the old second.
    return std::max(0, mSeconds - static_cast<int>(std::floor(mElapsed + 1e-6)));
}

// VSAI mode is tested first and wins when both flags are set; ExitForBackToMain gives it the same
// precedence.
ResultExit ExitForBackToRoom(bool isVSAIMode, bool isGuideMode) {
    if (isVSAIMode)
        return ResultExit::NextVSAIBattle;
    if (isGuideMode)
        return ResultExit::BackToStory;
    return ResultExit::BackToRoom;
}

ResultExit ExitForBackToMain(bool isVSAIMode, bool isGuideMode) {
    return isGuideMode && !isVSAIMode ? ResultExit::BackToStory : ResultExit::MainMenu;
}

// Guide mode outranks replay mode. An empty key tells the caller to leave the button's label
// alone.
std::string BackButtonKey(bool isGuideMode, bool isReplayMode, bool won) {
    if (isGuideMode)
        return won ? "BACK_TO_GUIDE" : "GUIDE_MODE_REMATCH";
    if (isReplayMode)
        return "REPLAY_BACK_TO_MAIN";
    return "";
}

ResultRequests ResultRequestsFor(bool isVSAIMode, bool isGuideMode, bool isReplayMode, bool vsMatch, bool won,
                                 const std::vector<int>& totalHPs) {
    ResultRequests requests;
    if (isVSAIMode) {
        requests.mVSAIRecord = true;
        requests.mStats = true;
    } else if (isGuideMode) {
        requests.mStats = true;
    }
    // The reward is decided apart from the mode branches above, so it can accompany them. The size
    // check protects the two indexed reads; totals of 12 and 7 give a difference of 5.
    if (vsMatch && won && !isReplayMode && totalHPs.size() >= 2) {
        requests.mReward = true;
        requests.mHpDifference = std::abs(totalHPs[0] - totalHPs[1]);
    }
    return requests;
}

namespace {
// Empty until SetChapterCardSetHook fills it; StartResultRequests then keeps the default card set
// type.
std::function<int(const std::string&, int)>& ChapterCardSetHook() {
    static std::function<int(const std::string&, int)> hook;
    return hook;
}
} // namespace

void ClassicGameResultDialogComponent::SetChapterCardSetHook(
    std::function<int(const std::string&, int)> hook) {
    ChapterCardSetHook() = std::move(hook);
}

// The match record is updated at once, while the stats and reward requests run as routines and
// finish later. Their answers land in mStatsAnswer and mRewardAnswer.
void ClassicGameResultDialogComponent::StartResultRequests(const ResultRequests& requests, bool won) {
    DataCtr& data = DataCtr::Instance();
    if (requests.mVSAIRecord)
        WordParser::Instance().updateVSAIMatchRecord(won);
    if (requests.mStats)
        StartRoutine(ReportStats(won));
    if (!requests.mReward)
        return;
    int type = DataCtr::GetDefaultCardSetType();
    if (data.isGuideMode && !data.isVSAIMode) {
        QVLogger::Info("updateBattleRewardWithResult for guide battle");
        if (ChapterCardSetHook())
            type = ChapterCardSetHook()(data.GuideModeChapterPath, type);
    }
    StartRoutine(RequestReward(requests.mHpDifference, CardSetTypeName(static_cast<CardSetType>(type))));
}

Platform::Routine ClassicGameResultDialogComponent::ReportStats(bool won) {
    auto request = HTTPRequestGenerator::UpdateUserStatsWithVSGameResult(won);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const bool valid = HTTPRequestValidator::IsHTTPRequestValidate(*request).IsValid();
    QVLogger::Debug(QVLogger::FormatText("updateUserStatsWithGameResult returns {0}", valid));
    mStatsAnswer = valid;
}

// The string is taken by value because a coroutine keeps its parameters in its frame: the caller's
// temporary is gone by the time the routine resumes, and a reference to it would dangle.
Platform::Routine ClassicGameResultDialogComponent::RequestReward(int hpDifference, std::string cardSetType) {
    auto request = HTTPRequestGenerator::UpdateUserRewardWithVSGameResult(hpDifference, cardSetType);
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const bool valid = HTTPRequestValidator::IsHTTPRequestValidate(*request).IsValid();
    QVLogger::Info(QVLogger::FormatText("updateBattleRewardWithResult returns {0}", valid));
    mRewardAnswer = valid;
    // The reward dialog opens only on a valid answer, so a failed request leaves the result screen
    // unchanged.
    if (valid && ParentGameplayScene != nullptr)
        ParentGameplayScene->ShowRewardDialog();
}

// Steps back six but not below the start: 10 gives 4, and 4 gives 0.
int RewindPlayCount(int index) {
    return std::max(0, index - 6);
}

// A name of the form "Player 200" for the ID "200" is the generic one; on the VS table that seat
// is called "Opponent" instead.
std::string ResultSeatName(const std::string& playerID, bool vsTable) {
    const std::string shown = TablePlayerName(playerID);
    if (vsTable && shown == "Player " + playerID)
        return "Opponent";
    return shown;
}

std::string ResultSummary(const std::string& engineSummary,
                          const std::vector<Engine::GameResultDialogBase::PlayerResult>& results,
                          bool vsTable) {
    // The engine names a winner nobody named by its ID; the summary calls that seat what its row does.
    std::string summary = engineSummary;
    for (const auto& result : results) {
        // Only the seats on the winning side can be named in the summary, so losers are skipped.
        if (result.mWinningStatus == Engine::GameResultDialogBase::PlayerResult::WinningStatus::LOSER)
            continue;
        const std::string shown = ResultSeatName(result.mPlayerID, vsTable);
        if (shown == result.mPlayerID)
            continue;
        for (const char* key : {"STRING_PLAYER_WIN", "STRING_YOUR_PARTNER_WIN"}) {
            // Rebuilds the sentence with the raw ID and compares the whole text. Any other wording
            // fails the comparison and stays as the engine wrote it.
            if (summary == Engine::MessageReader::GetString(key, {result.mPlayerID}))
                summary = Engine::MessageReader::GetString(key, {shown});
        }
    }
    return summary;
}

void ClassicResultItem::ShowResult(const std::string& playerID, const std::string& hp,
                                   const std::string& detail, int winningStatus) {
    if (NameLabel != nullptr)
        NameLabel->SetText(ResultSeatName(playerID, mVSTable));
    if (HPLabel != nullptr)
        HPLabel->SetText(hp);
    if (VPLabel != nullptr)
        VPLabel->SetText(detail);
    if (ResultLabel == nullptr)
        return;
    // The numbers are the engine's WinningStatus cast to int by ShowGameResult, so a change to
    // that enum's values has to be followed here. Any other number leaves the label untouched.
    if (winningStatus == 0)
        ResultLabel->SetText(TextOr("GAME_RESULT_LOSE", "Lost"));
    else if (winningStatus == 1)
        ResultLabel->SetText(TextOr("GAME_RESULT_TEAM_WIN", "Won with ally"));
    else if (winningStatus == 2)
        ResultLabel->SetText(TextOr("GAME_RESULT_WIN", "Won"));
}

void ClassicGameResultDialogComponent::HandleDialogueUpdate(bool bShow) {
    if (!bShow || mShowing)
        return;
    // Latched before any work, so a further update of the open dialog, even one raised by the
    // calls below, does not repeat the requests.
    mShowing = true;
    if (ParentGameplayScene != nullptr)
        ParentGameplayScene->OnGameResultShowUp();
    ShowGameResult();
    DataCtr& data = DataCtr::Instance();
    bool won = false;
    // Without an engine dialog the match counts as not won and the totals stay empty, which rules
    // out a reward request.
    if (auto* dialog =
            dynamic_cast<const Engine::GameResultDialogBase*>(UISceneGetComponentByPropertyId(propertyID)))
        won = dialog->GetWinTag();
    {
        std::vector<int> totals;
        if (auto* dialog = dynamic_cast<const Engine::GameResultDialogBase*>(
                UISceneGetComponentByPropertyId(propertyID))) {
            for (const auto& result : dialog->GetPlayerResults())
                totals.push_back(result.mTotalHP);
        }
        // The Classic table's controller is the only Classic one; any other parent is the VS table.
        const bool vsMatch = ParentGameplayScene != nullptr &&
                             dynamic_cast<InGameSceneManager*>(ParentGameplayScene) == nullptr;
        StartResultRequests(
            ResultRequestsFor(data.isVSAIMode, data.isGuideMode, data.isReplayMode, vsMatch, won, totals),
            won);
    }
    const std::string key = BackButtonKey(data.isGuideMode, data.isReplayMode, won);
    // Has to come before the countdown check at the end: hiding the number here is also what keeps
    // the countdown from starting in guide and replay mode.
    if (data.isGuideMode || data.isReplayMode) {
        SetActive(ButtonBackToRoom, false);
        if (CountDownNumber != nullptr)
            SetActive(&CountDownNumber->Object(), false);
        // A lost battle rewinds the story to where the player last stood (the stored index the story
        // keeps per account), or six lines back when nothing is stored.
        if (data.isGuideMode && !won) {
            const int fallback = RewindPlayCount(data.GuideModePlayCount);
            Platform::SettingsStore* stored = ClientEnvironment::Current().mStoredSettings;
            // Clamped at 0, so a negative stored index cannot put the story before its first line.
            // The key starts with the account's RealUID, which keeps accounts apart.
            data.GuideModePlayCount =
                stored != nullptr
                    ? std::max(0, stored->GetInt(data.UserData.RealUID + "GuidePlayCount", fallback))
                    : fallback;
        }
    }
    if (!key.empty() && ButtonBackToMainLabel != nullptr) {
        const std::string fallback = key == "GUIDE_MODE_REMATCH" ? "Rematch" : "Back";
        ButtonBackToMainLabel->SetText(TextOr(key, fallback));
    }
    // A hidden number means no countdown, and so no automatic return to the room.
    if (CountDownNumber != nullptr && CountDownNumber->Object().ActiveSelf()) {
        mCountdown.Start(WaitTime);
        CountDownNumber->SetText(std::to_string(WaitTime));
    }
}

// Hides both tags and the card picture first, so without an engine dialog the early return shows
// no stale result.
void ClassicGameResultDialogComponent::ShowGameResult() {
    SetActive(WinTag, false);
    SetActive(LoseTag, false);
    if (HideCardTexture != nullptr)
        SetActive(&HideCardTexture->Object(), false);
    auto* dialog =
        dynamic_cast<const Engine::GameResultDialogBase*>(UISceneGetComponentByPropertyId(propertyID));
    if (dialog == nullptr)
        return;
    QVLogger::Debug(std::string("GameResultShowCtr: Winning result is ") +
                    (dialog->GetWinTag() ? "True" : "False"));
    SetActive(dialog->GetWinTag() ? WinTag : LoseTag, true);
    const auto& results = dialog->GetPlayerResults();
    // The Classic table's controller is the only Classic one; any other parent is the VS table.
    const bool vsMatch =
        ParentGameplayScene != nullptr && dynamic_cast<InGameSceneManager*>(ParentGameplayScene) == nullptr;
    if (GameSummary != nullptr) {
        GameSummary->SetText(ResultSummary(dialog->GetSummaryString(), results, vsMatch));
    }
    for (Platform::SceneObject* row : PlayerResults)
        SetActive(row, false);
    // Stops at the shorter list: two results on four rows leave two rows hidden, and results
    // beyond the last row are not shown.
    for (size_t j = 0; j < results.size() && j < PlayerResults.size(); ++j) {
        SetActive(PlayerResults[j], true);
        if (auto* item = PlayerResults[j]->GetComponent<ClassicResultItem>()) {
            // Set before ShowResult, which reads it to choose the seat's name.
            item->mVSTable = vsMatch;
            item->ShowResult(results[j].mPlayerID, std::to_string(results[j].mTotalHP),
                             results[j].GetDetailedHPResult(), static_cast<int>(results[j].mWinningStatus));
        }
    }
    DataCtr& data = DataCtr::Instance();
    // A match without a server result (a guide battle) has no score texts: a dash tells the player so.
    if (GameAddScore != nullptr)
        GameAddScore->SetText(data.RoomData.GameAddScore.empty() ? "-" : data.RoomData.GameAddScore);
    if (MMRChange != nullptr)
        MMRChange->SetText(data.RoomData.MMRChangeScore.empty() ? "-" : data.RoomData.MMRChangeScore);
    // Taken before the score is overwritten below, so the label starts from the old value.
    const std::string cached = std::to_string(data.UserData.Score);
    if (ScoreChangeShow != nullptr)
        ScoreChangeShow->SetText(cached);
    // On success the stored score jumps to the target at once; only the label counts up to it. An
    // unreadable addition is logged and leaves the stored score as it was.
    if (!mScore.Start(cached, data.RoomData.GameAddScore))
        QVLogger::Error("Failed to update cached score due to: " + data.RoomData.GameAddScore);
    else
        data.UserData.Score = mScore.Target();
    UIDictionary* binding = UIDictionary::Instance();
    // A manager of another type fails the cast, and the hidden-card widgets are left alone.
    if (auto* classic = dynamic_cast<Engine::ClassicGameplayManager*>(binding->GetGameplayManager())) {
        if (Engine::Cards::CardBase* hidden = classic->GetHiddenCard()) {
            if (HideCardNotice != nullptr)
                HideCardNotice->SetText(TextOr("IN_GAME_HIDE_CARD", "Hidden card"));
            if (HideCardTexture != nullptr) {
                // The last four characters are cut off to form the picture name: a type of nine
                // characters keeps its first five. One of four or fewer is used whole.
                const std::string type = hidden->GetRealType();
                HideCardTexture->SetPicture(
                    CardPicturePath(type.size() > 4 ? type.substr(0, type.size() - 4) : type));
                SetActive(&HideCardTexture->Object(), true);
            }
        } else if (HideCardNotice != nullptr) {
            HideCardNotice->SetText(TextOr("IN_GAME_NOT_HIDE_CARD", "No hidden card"));
        }
    }
}

void ClassicGameResultDialogComponent::Update() {
    if (!mShowing)
        return;
    // In a guide battle the label stays on the cached score, although ShowGameResult has prepared
    // the animation.
    if (!DataCtr::Instance().isGuideMode && mScore.Running()) {
        const int shown = mScore.Step();
        if (ScoreChangeShow != nullptr)
            ScoreChangeShow->SetText(std::to_string(shown));
    }
    if (mCountdown.Running()) {
        // Uses unscaled time, so a changed time scale does not shorten or stretch the wait.
        const bool ended = mCountdown.Advance(GetRuntime().Clock().UnscaledDeltaTime());
        if (CountDownNumber != nullptr)
            CountDownNumber->SetText(std::to_string(mCountdown.SecondsLeft()));
        // Comes after the label update, so the final value is set before the scene is left.
        if (ended)
            BackToRoom(true);
    }
}

void ClassicGameResultDialogComponent::BackToRoom(bool triggeredByTimeout) {
    // Stopped first, so the timeout cannot trigger a second exit after a button press.
    mCountdown.Stop();
    DataCtr& data = DataCtr::Instance();
    const ResultExit exit = ExitForBackToRoom(data.isVSAIMode, data.isGuideMode);
    if (ParentGameplayScene == nullptr)
        return;
    switch (exit) {
    case ResultExit::NextVSAIBattle:
        QVLogger::Info("BackToRoom: isVSAIMode");
        ParentGameplayScene->CleanGameplayData(true);
        ParentGameplayScene->LeaveTo(SceneControllerBase::MAIN_MENU);
        return;
    case ResultExit::BackToStory:
        QVLogger::Info("BackToRoom: isGuideMode");
        data.RoomData.RoomState = -1;
        ParentGameplayScene->CleanGameplayData(true);
        // Set after CleanGameplayData, so the story scene finds guide mode on whatever the
        // cleaning did to the flag.
        data.isGuideMode = true;
        ParentGameplayScene->LeaveTo(SceneControllerBase::STORY);
        return;
    default:
        QVLogger::Info("BackToRoom: other");
        // The last match's bots leave with it; back in the room the quick-match wait seats fresh ones,
        // which ready as they join.
        if (Automata* bots = Automata::Existing())
            bots->CleanUpAIPlayers();
        data.RoomData.RoomState = -3;
        // True only when the player pressed the button; a timeout returns to the room without
        // asking for another match.
        data.isPlayingAgain = !triggeredByTimeout;
        // Only seats marked READY are reset; other seat states, such as an empty place, are kept.
        // The at() call throws if fewer than four seats exist.
        for (int seat = 0; seat < 4; ++seat) {
            if (data.RoomData.PlayerState.at(seat) == RoomDataContent::READY)
                data.RoomData.RefreshUserState(seat, RoomDataContent::NOT_READY);
        }
        // Passes false where the VSAI and story exits pass true, since this exit goes back to the
        // same room.
        ParentGameplayScene->CleanGameplayData(false);
        ParentGameplayScene->LeaveTo(SceneControllerBase::ROOM);
        return;
    }
}

// Clears isPlayingAgain and stops the countdown before the parent check, so both take effect even
// without a scene. Guide battles outside VSAI mode return to the story; the rest go through the
// scene's own quit path.
void ClassicGameResultDialogComponent::BackToMainScene() {
    DataCtr& data = DataCtr::Instance();
    data.isPlayingAgain = false;
    mCountdown.Stop();
    if (ParentGameplayScene == nullptr)
        return;
    if (ExitForBackToMain(data.isVSAIMode, data.isGuideMode) == ResultExit::BackToStory) {
        data.RoomData.RoomState = -1;
        ParentGameplayScene->CleanGameplayData(true);
        data.isGuideMode = true;
        ParentGameplayScene->LeaveTo(SceneControllerBase::STORY);
        return;
    }
    ParentGameplayScene->OnPlayerChoosesToQuit();
}

} // namespace PalaceClient
