#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/lobby/LobbyDialogs.h"
#include "engine/match/MatchFolder.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class Runtime;
class SceneObject;
namespace UI {
class UIScrollView;
}
} // namespace Platform

namespace PalaceClient {

class MatchDetailCtr;
class MatchHistoryScrollViewMgr;

// One recorded match of the history, read from one entry of the "getmatchreplay" answer.
class MatchRecordInfo {
public:
    MatchRecordInfo() = default;
    explicit MatchRecordInfo(const nlohmann::ordered_json& entry);

    const std::string& GetRecordMatchID() const { return mRecordMatchID; }
    void SetRecordMatchID(std::string id) { mRecordMatchID = std::move(id); }
    const std::string& GetRecordMatchIDWithNotUserID() const { return mRecordMatchIDWithNotUserID; }
    void SetRecordMatchIDWithNotUserID(std::string id) { mRecordMatchIDWithNotUserID = std::move(id); }
    const std::string& GetReplayFilePath() const { return mReplayFilePath; }
    void SetReplayFilePath(std::string path) { mReplayFilePath = std::move(path); }
    GameplayEngine::MatchFolder::GameMode GetGameMode() const { return mGameMode; }
    void SetGameMode(GameplayEngine::MatchFolder::GameMode mode) { mGameMode = mode; }
    bool GetPlayWithAI() const { return mPlayWithAI; }
    void SetPlayWithAI(bool withAI) { mPlayWithAI = withAI; }
    bool GetWin() const { return mWin; }
    void SetWin(bool win) { mWin = win; }

private:
    std::string mRecordMatchID;
    std::string mRecordMatchIDWithNotUserID;
    std::string mReplayFilePath;
    GameplayEngine::MatchFolder::GameMode mGameMode = GameplayEngine::MatchFolder::GameMode::CLASSIC;
    bool mPlayWithAI = false;
    bool mWin = false;
};

// The history's rules that need no screen.
namespace MatchHistoryRules {

// The time a record id shows: "p0-p1-p2 p3:p4:p5" for six or more parts; for four or fewer, the first
// part read as yyyyMMddHHmmss; a first part of five parts, or a stamp shorter than 14 characters, shows
// the first part unchanged.
std::string TimeText(const std::string& recordMatchID);
// The replay folder of a record under the replay root (the persistent data folder's "replay"): own uid,
// "_", own user name, "_Match_" and the record id, each part made safe for a folder name, so an id
// holding a separator or ".." names a folder inside the root.
std::filesystem::path ReplayFolder(const std::filesystem::path& replayRoot, const std::string& uid,
                                   const std::string& userName, const std::string& recordMatchID);

} // namespace MatchHistoryRules

// The match history scene (17): the list of the player's recorded matches, the Classic detail dialog,
// and the replay launch.
class MatchHistoryMgr : public LobbySceneController {
public:
    static constexpr const char* SCENE_NAME = "historyScene";

    static void Register(Platform::Runtime& runtime);
    static void BuildScene(Platform::Runtime& runtime);

    void Initialize() override;
    void ReturnToMainScene();
    // Plays the replay in DataCtr.PlayerChooseToPlay on the table of its game mode.
    static void StartReplay();

    MatchHistoryScrollViewMgr* ScrollView = nullptr;

protected:
    void StartInternal() override;
    void OnUpdateInternal() override {}
    void OnDestroyInternal() override {}
    std::string ControllerName() const override { return "MatchHistoryMgr"; }
};

// The list, the host of the detail dialog and the replay launcher.
class MatchHistoryScrollViewMgr : public Platform::Component {
public:
    // The scale of a row made from the row template.
    static constexpr float ROW_SCALE = 0.75f;
    static constexpr float ROW_HEIGHT = 150.0f;

    Platform::UI::UIScrollView* mUIDragScrollView = nullptr;
    Platform::SceneObject* mUIGrid = nullptr;
    MatchDetailCtr* mMatchDetailDialog = nullptr;
    Platform::SceneObject* mMatchHistoryView = nullptr;
    MatchHistoryMgr* mParentManager = nullptr;
    std::optional<MatchRecordInfo> mSelectedMatchRecord;

    // The download of a missing replay folder; unset: the replay storage (S3Ctr) of the scene.
    std::function<void(const std::string& matchID, const std::string& filePath)> mDownload;

    Platform::Routine StartDisplayMatchHistoryItems();
    void GenerateMatchHistoryItems(const std::vector<nlohmann::ordered_json>& matchList);
    void SetSelectedMatchRecord(const MatchRecordInfo& record) { mSelectedMatchRecord = record; }
    void LaunchMatchDetailDialog(const MatchRecordInfo& record);
    Platform::Routine DisplayMatchDetails(MatchRecordInfo record);
    void CloseMatchDetailDialog();
    void StartReplay() { ReplayAsPlayer("None"); }
    void ReplayAsPlayer(const std::string& uid);

    // The rows under the grid, in list order (the placeholder row included).
    std::vector<Platform::SceneObject*> Rows() const;
    // Whether the list answer came (valid or not).
    bool ListAnswered() const { return mListAnswered; }

    // Makes one row of the row template under a parent.
    static Platform::SceneObject* MakeRow(Platform::SceneObject* parent, const std::string& name);

private:
    bool mListAnswered = false;
};

// One list row.
class NewMatchHistoryItemMgr : public Platform::Component {
public:
    MatchRecordInfo mRecordInfo;
    void SetRecordInfo(const MatchRecordInfo& recordInfo) { mRecordInfo = recordInfo; }
    void OnDisplayDetail();
};

// The Classic detail dialog: a row per seat with name, score and result, the replay button.
class MatchDetailCtr : public Platform::Component {
public:
    std::vector<Platform::SceneObject*> DetailItems;
    std::vector<Platform::SceneObject*> WinTags;
    Platform::SceneObject* ReplayButton = nullptr;
    Platform::SceneObject* WaitText = nullptr;

    void Initialize();
    // The first showing: the wait text on, the replay button hidden, the rows cleared.
    void OnFirstShown();
    Platform::Routine ShowMatchDetail(nlohmann::ordered_json detail);
    bool Completed() const { return mCompleted; }

private:
    bool mCompleted = false;
};

// A named index on a detail row; it has no behaviour.
class MatchDetailTrigger : public Platform::Component {
public:
    int index = 0;
};

} // namespace PalaceClient
