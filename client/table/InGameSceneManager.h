#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/foundation/SceneControllerBase.h"
#include "platform/scene/Routine.h"

namespace GameplayEngine {
class GameplayInstance;
class StreamUpdateNimboUI;
} // namespace GameplayEngine

namespace Platform {
class SceneObject;
namespace UI {
class UILabel;
}
} // namespace Platform

namespace PalaceClient {

class ClassicUIDictionary;
class RemainCardDialog;

// The room socket as a table scene uses it: the app's socket client, or a test's fake.
class ITableSocket {
public:
    virtual ~ITableSocket() = default;
    virtual bool DryRun() const = 0;
    virtual void SetDryRun(bool dryRun) = 0;
    virtual bool IfConnected() const = 0;
    virtual void SetIfConnected(bool connected) = 0;
    // The oldest received message, if any.
    virtual std::optional<std::string> TakeMessage() = 0;
    virtual void Talk(const std::string& message) = 0;
    virtual void Disconnect(bool reconnect) = 0;
    virtual void SetPlayerChoosesToCloseConnection(bool closes) = 0;
};

// The app's socket client (QVSocketCtr::Instance) behind the table's socket interface.
std::shared_ptr<ITableSocket> MakeAppTableSocket();

// Starts and stops the offline side of a guide battle: the human's instance, the computer players and
// the local game server, from a battle folder. The app supplies it over the engine's offline-match host.
class IOfflineMatchHost {
public:
    virtual ~IOfflineMatchHost() = default;
    // The human's instance (already started) of a battle folder; the computer players and the local
    // server run from the folder. Throws with a clear message when the folder cannot be played.
    virtual std::shared_ptr<GameplayEngine::GameplayInstance>
    StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) = 0;
    // Stops the match and deletes its instances. Safe to call twice.
    virtual void Stop() = 0;
};

// What a table scene needs from outside, installed before the scene opens.
struct TableServices {
    std::shared_ptr<ITableSocket> mSocket;
    std::shared_ptr<IOfflineMatchHost> mOfflineHost;
    // Where a leaving table goes (a scene build index); empty: the scene switch itself.
    std::function<void(int buildIndex)> mLeaveTo;

    static TableServices& Current();
};

// The base of the two table scene controllers: match information, emoji, the error dialog's quit
// notice and the one clean-up of the gameplay data.
class GameplaySceneBase : public SceneControllerBase {
public:
    Platform::SceneObject* ReplayShadow = nullptr;
    Platform::SceneObject* GameSpeedButton = nullptr;
    Platform::UI::UILabel* MatchId = nullptr;
    Platform::SceneObject* UICamera = nullptr;
    bool mIsInitialized = false;

    virtual void OnPlayerChoosesToQuit() = 0;
    void OnDisplayEmoji(const std::string& playerID, int emojiId);
    void OnGameResultShowUp();
    // Ends the match's engine side once; a second call does nothing.
    void CleanGameplayData(bool bDisconnectSocket);
    void InitializeBase();
    void ShowMatchInfo();
    void OnDestroyBase();
    // Leaves the table for a scene (through TableServices::mLeaveTo when set).
    void LeaveTo(int buildIndex);

    int CleanCount() const { return mCleanCount; }

protected:
    std::shared_ptr<ITableSocket> Socket() const;
    int mCleanCount = 0;
};

// The Classic table's controller: creates the engine, ticks the table every fourth frame (sends the
// engine's outgoing actions, draws what changed, handles one server message) and leaves the match in
// order.
class InGameSceneManager : public GameplaySceneBase {
public:
    bool isInitFinish = false;
    bool isReconnectFinish = false;
    double timer = 0;
    double syncTimer = 0;
    bool isReplayStarted = false;
    bool ifNeedsReconnectAfterSync = false;
    bool ifForceQuitTriggered = false;
    bool AllowLaunchThrough = false;
    Platform::SceneObject* ReconnectingShow = nullptr;
    Platform::SceneObject* EnsureDialogue = nullptr;
    RemainCardDialog* DeckDialogueWindow = nullptr;
    Platform::SceneObject* QuitOnOtherErrorDialog = nullptr;
    int DebugCounter = 0;
    std::atomic<bool> DebugRaiseFlag{false};
    std::string DebugRaiseMessage;

    InGameSceneManager();
    ~InGameSceneManager() override;

    // One frame of the table's clock: true when this frame runs a tick (the time since the last tick
    // is strictly more than twice the frame time).
    bool AdvanceTickTimer(double frameTime);
    void TableTick();
    // Replay mode's first tick: plays the replay the player chose into the table (client/table/ReplayTable).
    void StartReplay();
    // Handles one received server message (the table's tick takes at most one per tick).
    void HandleServerMessage(const std::string& text);

    void OnSendEmojiMessage(int position, int emojiId);
    void OnPlayerTryToQuitGame();
    void OnPlayerChoosesToQuit() override;
    void OnPlayerChoosesNotToQuit();
    void OnOpenDeckDialogueWindow();
    void OnForceQuitWhenOthersDC();
    void DisplayErrorMessageDialog(const std::string& errorMessage) override;

    const std::shared_ptr<GameplayEngine::GameplayInstance>& MainInstance() const { return mMainInstance; }
    // The engine envelopes the table has handed to the engine (JSON text), for tests and diagnostics.
    const std::vector<std::string>& InsertedActions() const { return mInserted; }
    bool DebugThreadRunning() const { return mDebugThread.joinable(); }
    int TicksRun() const { return mTicks; }
    // Room-data answers handled (taken or failed) after room-state answers.
    int RoomDataLoads() const { return mRoomDataLoads; }

protected:
    void StartInternal() override;
    void OnUpdateInternal() override;
    void OnDestroyInternal() override;
    void Initialize() override;
    std::string ControllerName() const override { return "InGameSceneManager"; }

private:
    void InitGameplayEngine();
    void SendOutgoingActions();
    void InsertToEngine(const std::string& messageText);
    void TellConnection(int seat, int status);
    std::string SeatPlayerID(int seat) const;
    void StopDebugThread();
    void SendToAll(int action, const std::optional<std::string>& data);
    // After a room-state answer: the seated users' records from the REST server replace the seats'
    // users and redraw their names and icons; a failed answer asks the room server for the state again.
    Platform::Routine LoadRoomData();

    std::shared_ptr<GameplayEngine::GameplayInstance> mMainInstance;
    std::unique_ptr<GameplayEngine::StreamUpdateNimboUI> localStreamUpdater;
    std::jthread mDebugThread;
    std::vector<std::string> mInserted;
    int mTicks = 0;
    int mRoomDataLoads = 0;
};

} // namespace PalaceClient
