/*
 * Runs a Classic match table from scene start to exit: it creates the engine instance, joins it to
 * the views and the room socket, and takes it down when the player leaves. Frames drive it: every
 * few frames a tick sends the engine's queued actions, redraws, then handles one server message.
 * Those messages either change the shared DataCtr room state or pass a check and enter the engine.
 * Start-up must set mIsInitialized before clean-up can do anything, and the first clean-up clears
 * it, so the various leave paths and the scene's destruction can all call it. A missing or dry-run
 * socket keeps the table off the network.
 */
#include "client/table/InGameSceneManager.h"
#include "client/table/ReplayTable.h"

#include <chrono>
#include <exception>

#include <nlohmann/json.hpp>

#include "client/foundation/DataCtr.h"
#include "client/foundation/WordParser.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestGenerator.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketIngestion.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/QVSocketRelay.h"
#include "client/net/bots/Automata.h"
#include "client/table/ClassicViews.h"
#include "client/table/DialogViews.h"
#include "client/table/UIBinding.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/StreamUpdate.h"
#include "engine/match/UICommands.h"
#include "engine/turns/PlayerBase.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UILabel.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
namespace Engine = GameplayEngine;

namespace {

// Null is accepted, so a scene that leaves one of its object pointers unassigned skips that part.
// Comparing with ActiveSelf first keeps repeated calls, such as TableTick's for ReconnectingShow,
// from setting a state the object already has.
void SetActive(Platform::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active)
        object->SetActive(active);
}

// The app's socket client behind the table's interface.
class AppTableSocket final : public ITableSocket {
public:
    // The adapter holds no state of its own: each call goes to the QVSocketCtr singleton, so two
    // adapters would share one connection and one set of flags.
    bool DryRun() const override { return QVSocketCtr::Instance().DryRun.load(); }
    void SetDryRun(bool dryRun) override { QVSocketCtr::Instance().DryRun.store(dryRun); }
    bool IfConnected() const override { return QVSocketCtr::Instance().IfConnected(); }
    void SetIfConnected(bool connected) override { QVSocketCtr::Instance().SetIfConnected(connected); }
    // Availability is tested before the read, so an empty queue becomes nullopt and the caller can
    // tell it from a message whose text is empty.
    std::optional<std::string> TakeMessage() override {
        QVSocketCtr& socket = QVSocketCtr::Instance();
        if (!socket.IfDataAvailable())
            return std::nullopt;
        return socket.GetLatestMessage();
    }
    void Talk(const std::string& message) override { QVSocketCtr::Instance().Talk(message); }
    void Disconnect(bool reconnect) override { QVSocketCtr::Instance().Disconnect(reconnect); }
    void SetPlayerChoosesToCloseConnection(bool closes) override {
        QVSocketCtr::Instance().IfPlayerChoosesToCloseConnection.store(closes);
    }
};

// Reads the seat from lists such as initUser, where the first entry alone counts: [2,3] gives 2. A
// missing list, an empty one or a first entry that is not an integer gives -1. The number is not
// range-checked, so callers must test it against 0 to 3 or pass it to SeatPlayerID, which does.
int FirstSeat(const nlohmann::json& list) {
    if (list.is_array() && !list.empty() && list.front().is_number_integer())
        return list.front().get<int>();
    return -1;
}

// The cast turns a null manager, or one for another game mode, into false. The state belongs to
// the engine, so TableTick makes this call while it holds the engine state lock.
bool IsClassicActive(Engine::GameplayManagerBase* manager) {
    auto* classic = dynamic_cast<Engine::ClassicGameplayManager*>(manager);
    return classic != nullptr &&
           classic->GetCurrentStateName() != Engine::ClassicGameMainState::State::InActive.Value();
}

} // namespace

std::shared_ptr<ITableSocket> MakeAppTableSocket() {
    return std::make_shared<AppTableSocket>();
}

// One set of services per process, built on the first call with everything empty. A table that
// opens before a socket is installed gets null from Socket() and behaves as in a dry run.
TableServices& TableServices::Current() {
    static TableServices services;
    return services;
}

// ---- the base

std::shared_ptr<ITableSocket> GameplaySceneBase::Socket() const {
    return TableServices::Current().mSocket;
}

// Displays an emoji or text at a player's seat, for received messages and for the player's own.
// The ID picks the output: 100 still shows an emoji, 101 shows text. A player without a registered
// seat view is skipped silently.
void GameplaySceneBase::OnDisplayEmoji(const std::string& playerID, int emojiId) {
    QVLogger::Info(QVLogger::FormatText("OnDisplayEmoji player:{0}, Id:{1}", playerID, emojiId));
    // The ID -1 is a signal and not a picture: DisplayErrorMessageDialog sends it when a player's
    // table fails, and the receiving table opens its quit notice. The cast is needed because that
    // notice belongs to the Classic scene and not to this base.
    if (emojiId == -1) {
        if (auto* scene = dynamic_cast<InGameSceneManager*>(this))
            SetActive(scene->QuitOnOtherErrorDialog, true);
        return;
    }
    UIDictionary* binding = UIDictionary::Instance();
    Platform::SceneObject* seat = binding != nullptr ? binding->GetGameObjectByPropertyId(playerID) : nullptr;
    auto* view = seat != nullptr ? seat->GetComponent<PlayerComponent>() : nullptr;
    if (view == nullptr)
        return;
    if (emojiId > 100)
        view->DisplayText(emojiId);
    else
        view->ShowEmoji(emojiId);
}

void GameplaySceneBase::OnGameResultShowUp() {
    SetActive(ReplayShadow, false);
    SetActive(GameSpeedButton, false);
}

// The flag decides whether the socket is closed too, and the first call decides for good: after a
// call with false, a later call with true returns at the guard without disconnecting.
void GameplaySceneBase::CleanGameplayData(bool bDisconnectSocket) {
    QVLogger::Info(QVLogger::FormatText("CleanGameplayData {0}", bDisconnectSocket));
    if (!mIsInitialized)
        return;
    // Cleared before the work starts, so a call that comes in during the clean-up, or after a step
    // has thrown, returns at once.
    mIsInitialized = false;
    ++mCleanCount;
    if (bDisconnectSocket) {
        if (auto socket = Socket()) {
            socket->SetDryRun(false);
            socket->Disconnect(false);
            socket->SetIfConnected(false);
        }
    }
    DataCtr::Instance().isGuideMode = false;
    DataCtr::Instance().isReplayMode = false;
    // A replay, and the offline match (computer players and the local server), end with the table; an
    // online table's own instance goes with the registry's.
    ReplayTable::Stop();
    if (auto host = TableServices::Current().mOfflineHost)
        host->Stop();
    // The views are unregistered while the binding still has its instance, and the instance
    // pointer is cleared afterwards. A failure here is logged and not passed on, so the deletion
    // of the instance below still gets its turn.
    try {
        if (UIDictionary* binding = UIDictionary::Instance()) {
            binding->OnUIComponentUnregister();
            binding->SetMainGameplayInstance(nullptr);
        }
    } catch (const std::exception& failure) {
        QVLogger::Error(
            std::string("Fail to call UIDictionary.Instance.OnUIComponentUnregister, UIDictionary might "
                        "already been cleaned out ") +
            failure.what());
    }
    // With an offline host installed, Stop() has already deleted the match's instances, so the
    // registry is left alone. The null test covers a table that never got an instance, such as one
    // opened in a dry run.
    if (auto* scene = dynamic_cast<InGameSceneManager*>(this);
        scene != nullptr && scene->MainInstance() != nullptr && !TableServices::Current().mOfflineHost) {
        Engine::InstanceManager::DeleteGPInstance(scene->MainInstance()->GetID());
    }
}

// mIsInitialized has to be set here, because CleanGameplayData returns at once while it is false.
// InGameSceneManager does the same steps in StartInternal.
void GameplaySceneBase::InitializeBase() {
    mIsInitialized = true;
    OnLoadingStart(false, true);
    StartBackgroundMusic();
}

void GameplaySceneBase::ShowMatchInfo() {
    if (MatchId == nullptr)
        return;
    // A replay shows a translated caption in place of the match ID.
    DataCtr& data = DataCtr::Instance();
    MatchId->SetText(data.isReplayMode ? WordParser::Instance().getMessage("REPLAY_MODE_DISPLAY")
                                       : data.matchId);
}

// Last chance to clean up when the scene goes away. If a leave path has already cleaned, this
// changes nothing in the engine or the socket. Otherwise the socket is closed only when the user
// aborted the connection; in other cases it stays open. Exceptions end here so that the scene's
// destruction can go on.
void GameplaySceneBase::OnDestroyBase() {
    try {
        const bool aborted = DataCtr::Instance().UserAbortsTheConnection;
        if (aborted) {
            DataCtr::Instance().RoomData.RoomState = -1;
            CleanGameplayData(true);
        } else {
            CleanGameplayData(false);
        }
    } catch (const std::exception& failure) {
        QVLogger::Error(std::string("Fail to clean gameplay data when connection aborted ") + failure.what());
    }
}

void GameplaySceneBase::LeaveTo(int buildIndex) {
    if (TableServices::Current().mLeaveTo) {
        TableServices::Current().mLeaveTo(buildIndex);
        return;
    }
    GetRuntime().Scenes().LoadScene(buildIndex);
}

// ---- the Classic table

InGameSceneManager::InGameSceneManager() = default;

InGameSceneManager::~InGameSceneManager() {
    StopDebugThread();
}

// Joining matters because the thread's lambda captures this and reads DebugRaiseFlag and
// DebugRaiseMessage, which must outlive it. The joinable test makes a second call harmless:
// OnDestroyInternal stops the thread first and the destructor then finds nothing to join.
void InGameSceneManager::StopDebugThread() {
    if (mDebugThread.joinable()) {
        mDebugThread.request_stop();
        mDebugThread.join();
    }
}

void InGameSceneManager::StartInternal() {
    // The checker thread: the eighth debug emoji raises one diagnostic error, which ends the thread.
    mDebugThread = Engine::QVThread::ThreadSafeCreate(
        [this] {
            QVLogger::Debug("Debug raise worker begins");
            // The flag is polled once a second, so the error can follow the eighth emoji by up to
            // about a second. The loop does not test for a stop request itself, which leaves the
            // sleep as the place where StopDebugThread's request can take effect.
            while (!DebugRaiseFlag.load())
                Engine::QVThread::InterruptibleSleep(std::chrono::milliseconds(1000));
            DebugRaiseFlag.store(false);
            throw Engine::QVException("Debug Raise, going to upload screenshot and logs " +
                                      DebugRaiseMessage);
        },
        "TableDebugRaise");
    if (!AllowLaunchThrough)
        CheckLoginStatus();
    // Set before Initialize, so that a table whose engine set-up throws halfway can still be
    // cleaned by CleanGameplayData.
    mIsInitialized = true;
    OnLoadingStart(false, true);
    StartBackgroundMusic();
    Initialize();
}

// Picks the source of the match. Guide mode is tested first, so a guide battle runs through the
// offline host whatever the socket says. A table with a live socket creates its own Classic
// instance. A dry run outside guide mode creates none, and TableTick skips its engine part for as
// long as mMainInstance is null. The UIDictionary must exist before this call, because it is
// dereferenced here.
void InGameSceneManager::InitGameplayEngine() {
    QVLogger::Info("Begin to init component at Nimbo UI side");
    UIDictionary* binding = UIDictionary::Instance();
    localStreamUpdater = std::make_unique<Engine::StreamUpdateNimboUI>(*binding);
    DataCtr& data = DataCtr::Instance();
    auto socket = Socket();
    const bool dryRun = socket == nullptr || socket->DryRun();
    // A configured speed of 0 or below becomes 1; 3 stays 3.
    const int speed = std::max(1, Engine::SettingsReader::GetInt("REPLAY_SPEED", 1));
    if (data.isGuideMode) {
        auto host = TableServices::Current().mOfflineHost;
        if (host == nullptr)
            throw Engine::QVException("No offline match host for the guide battle " +
                                      data.GuideBattleScriptFolder);
        mMainInstance = host->StartGuideBattle(data.GuideBattleScriptFolder, data.UserData.UID(), speed);
    } else if (!dryRun) {
        Engine::InstanceSettings settings(speed);
        mMainInstance = Engine::InstanceManager::CreateClassicGPInstance(data.UserData.UID(), settings);
    }
    binding->SetMainGameplayInstance(mMainInstance);
}

// Sends an action from the own seat to the four seats, the own one included. Without a socket it
// does nothing. Dry run is not tested here, so callers that care must test it first, as
// OnUpdateInternal does.
void InGameSceneManager::SendToAll(int action, const std::optional<std::string>& data) {
    auto socket = Socket();
    if (socket == nullptr)
        return;
    const DataCtr& ctr = DataCtr::Instance();
    const int own = ctr.RoomData.GetMyPosition();
    ActionMessage message(action, {own}, {0, 1, 2, 3}, data);
    socket->Talk(QVSocketMessageGenerator::GenerateActionMessage(message, ctr.UserData.UID(), ctr.PlayerKey));
}

void InGameSceneManager::Initialize() {
    InitGameplayEngine();
    DataCtr& data = DataCtr::Instance();
    auto socket = Socket();
    // Opening messages go out only after InitGameplayEngine, so the engine instance exists before
    // any answer can be handled in a tick.
    if (!AllowLaunchThrough && socket != nullptr && !socket->DryRun()) {
        const int own = data.RoomData.GetMyPosition();
        // The host alone starts the match, so four players do not send four starts. A host who is
        // reconnecting must not send it either, since the match is already running.
        if (data.RoomData.PlayerState.at(own) == RoomDataContent::HOST && !data.ifReconnect) {
            InGameActionMessage start(static_cast<int>(SocketAction::ingameaction), {own}, {0, 1, 2, 3},
                                      InGameData("MatchInitAction"));
            socket->Talk(QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(start));
        }
        // Rejoining takes two steps. This request asks for the seats' states, and the flag set
        // below makes the REGAIN_ROOM_INFO branch of HandleServerMessage send gameinit once that
        // answer is in. isReconnectFinish keeps the request from going out twice.
        if (data.ifReconnect && socket->IfConnected() && !isReconnectFinish) {
            isReconnectFinish = true;
            data.RoomData.RoomState = 2;
            InGameActionMessage regain(static_cast<int>(SocketAction::regaininfo), {own}, {0, 1, 2, 3},
                                       std::nullopt);
            socket->Talk(QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(regain));
            ifNeedsReconnectAfterSync = true;
        }
    }
    SetActive(EnsureDialogue, false);
    SetActive(ReconnectingShow, false);
    SetActive(QuitOnOtherErrorDialog, false);
    const bool replay = data.isReplayMode;
    SetActive(ReplayShadow, replay);
    SetActive(GameSpeedButton, replay);
    ShowMatchInfo();
    OnLoadingFinish();
}

// With a steady frame time d the timer reads 0, d, 2d and 3d on successive frames. 2d is not more
// than 2d, so the fourth frame ticks and resets the timer to 0. The ticking frame's own time is
// not added. At 60 frames a second this gives 15 ticks a second.
bool InGameSceneManager::AdvanceTickTimer(double frameTime) {
    if (timer > 2 * frameTime) {
        timer = 0;
        return true;
    }
    timer += frameTime;
    return false;
}

void InGameSceneManager::OnUpdateInternal() {
    const double frameTime = GetRuntime().Clock().DeltaTime();
    if (AdvanceTickTimer(frameTime))
        TableTick();
    auto socket = Socket();
    if (socket != nullptr && !socket->DryRun()) {
        // Both sides scale with the frame time, so this counts frames and not seconds: about 600
        // of them, or ten seconds at 60 frames a second. The periodic request brings the seats'
        // states back in line if a message was missed.
        if (syncTimer > 600 * frameTime) {
            syncTimer = 0;
            SendToAll(static_cast<int>(SocketAction::regaininfo), std::string());
        } else {
            syncTimer += frameTime;
        }
    }
}

// The order within a tick is fixed: replay start, view registration, outgoing actions, drawing,
// then one incoming message. What that message changes in the engine is therefore drawn on a later
// tick.
void InGameSceneManager::TableTick() {
    ++mTicks;
    if (!isReplayStarted && DataCtr::Instance().isReplayMode)
        StartReplay();
    UIDictionary* binding = UIDictionary::Instance();
    if (mMainInstance != nullptr) {
        bool active = false;
        {
            // The lock covers reading the engine's state and registering the views, and is
            // released before sending and drawing. Registration waits for the first tick on which
            // the match is active, and isInitFinish keeps it from happening again.
            auto lock = binding->LockEngineState();
            active = IsClassicActive(mMainInstance->GetGameplayManager());
            if (active && !isInitFinish) {
                QVLogger::Info("Begin UI Register");
                binding->OnUIComponentRegister();
                isInitFinish = true;
            }
        }
        if (active) {
            auto socket = Socket();
            if (socket != nullptr && !socket->DryRun())
                SendOutgoingActions();
            localStreamUpdater->RenderUpdate(mMainInstance.get());
            bool reconnecting = false;
            {
                auto lock = binding->LockEngineState();
                if (Engine::PlayerBase* owner = mMainInstance->GetGameplayManager()->GetOwner())
                    reconnecting = owner->IsReconnecting();
            }
            if (reconnecting) {
                SetActive(ReconnectingShow, true);
            } else {
                // Reached on every active tick on which the owner is not reconnecting, or there is
                // no owner yet. Clearing ifReconnect lets HandleServerMessage pass in-game
                // messages on again instead of dropping them.
                DataCtr::Instance().ifReconnect = false;
                SetActive(ReconnectingShow, false);
            }
        }
    }
    // Outside the active test on purpose: messages must be taken while the match is still
    // inactive, or its opening actions would not reach the engine. One message a tick means a
    // backlog of 30 takes 30 ticks, about two seconds at 60 frames a second.
    if (auto socket = Socket()) {
        if (auto message = socket->TakeMessage())
            HandleServerMessage(*message);
    }
}

// TableTick has checked the socket and the instance before this call, and both are used here
// without another test.
void InGameSceneManager::SendOutgoingActions() {
    auto socket = Socket();
    for (const Engine::Actions::EngineActionPtr& action :
         mMainInstance->GetActionManager()->ExtractServerQueue()) {
        if (action == nullptr)
            continue;
        QVLogger::Debug("Server Action: " + action->GetClassName() + " Target ID: " + action->mTargetID);
        const RelayRoute route = QVSocketRelay::RouteOf(*action);
        std::optional<std::string> relay =
            QVSocketRelay::GenerateRelay(route, action->ToJson(), QVSocketMessageGenerator::NOT_DEFINED,
                                         QVSocketMessageGenerator::NOT_DEFINED);
        // An action without a relay form stops the tick with an exception. Skipping it would let
        // the other players' engines drift away from this one unnoticed.
        if (!relay)
            throw Engine::QVException("Wrong action type for " + action->GetClassName());
        socket->Talk(*relay);
    }
}

// Gives an empty string for a seat outside 0 to 3 and for a seat without a user. Callers use that
// as their "nobody" value, so -1 from FirstSeat can be passed in directly.
std::string InGameSceneManager::SeatPlayerID(int seat) const {
    const RoomDataContent& room = DataCtr::Instance().RoomData;
    if (seat < 0 || seat > 3 || !room.UserInRoomData.at(seat))
        return "";
    return room.UserInRoomData.at(seat)->UID();
}

// The player ID is looked up in the room data at the time of the call, after the caller has
// changed the seat's state. A seat without a user, or a table without an instance, is passed over
// silently.
void InGameSceneManager::TellConnection(int seat, int status) {
    const std::string playerID = SeatPlayerID(seat);
    if (playerID.empty() || mMainInstance == nullptr)
        return;
    if (Engine::UICommands* commands = mMainInstance->GetUICommands()) {
        Engine::QVArgList args{Engine::QVArg(status)};
        commands->OnPlayerConnectionChange(playerID, true, &args);
    }
}

void InGameSceneManager::InsertToEngine(const std::string& messageText) {
    // Every relayed action is checked where it enters: the sender's seat, a class a client may send and
    // the sender's own player. The envelope keeps its members in their wire order.
    RoomSeatPlayers seats;
    // Seats that are not valid keep their default entry, so the check gets players only for the
    // seats that are taken.
    for (int seat = 0; seat < 4; ++seat) {
        if (DataCtr::Instance().RoomData.IsPlayerValid(seat))
            seats.at(seat) = SeatPlayerID(seat);
    }
    nlohmann::ordered_json envelope;
    const IngestionVerdict verdict = QVSocketIngestion::CheckMessageText(messageText, seats, envelope);
    if (!verdict.mAccepted) {
        QVLogger::Error("Dropped a relayed action: " + verdict.mReason);
        return;
    }
    const std::string dataJson = envelope.dump();
    QVLogger::Debug("Insert Gameplay Action: " + dataJson);
    // Recorded before the instance test, so the list also holds accepted actions that arrived
    // while there was no instance.
    mInserted.push_back(dataJson);
    if (mMainInstance == nullptr)
        return;
    mMainInstance->GetActionManager()->InsertActionDataFromServer(envelope, "TO_INVALID");
}

// Sorts one message by kind. Most branches handle bad content by logging it, and the in-game ones
// also record it with QVExceptionWorker. A server warning throws out of this method and so ends
// the current tick.
void InGameSceneManager::HandleServerMessage(const std::string& text) {
    const QVSocketMessage message = QVSocketMessageDecoder::DecodeMessageFromString(text);
    const QVSocketMessageTypes kind = QVSocketMessageDecoder::DetermineActionType(message.ActionId);
    // A static object, because action and data are references and need something that outlives the
    // expressions below. A missing part then reads as an empty object. The contains tests further
    // down are still needed, since the const operator[] of nlohmann::json has undefined behaviour
    // for an absent key.
    static const nlohmann::json EMPTY = nlohmann::json::object();
    const nlohmann::json& action = message.ClientAction != nullptr ? *message.ClientAction : EMPTY;
    const nlohmann::json& data = action.is_object() && action.contains("data") ? action["data"] : EMPTY;
    DataCtr& ctr = DataCtr::Instance();
    const int own = ctr.RoomData.GetMyPosition();
    switch (kind) {
    case QVSocketMessageTypes::SERVER_WARNING: {
        if (ctr.AutoMataInRoom)
            return;
        QVLogger::Info("Receive server warning.");
        std::string warning;
        if (action.is_object() && action.contains("warning") && action["warning"].is_string())
            warning = action["warning"].get<std::string>();
        // DisplayErrorMessageDialog searches the pending exception for "Server Warning" to decide
        // whether to alert the other players, so this prefix and that search must change together.
        throw Engine::QVException("Server Warning: " + warning);
    }
    case QVSocketMessageTypes::EMOJI_OR_MESSAGE: {
        QVLogger::Info("Display emoji");
        try {
            const int seat =
                FirstSeat(data.is_object() && data.contains("initUser") ? data["initUser"] : EMPTY);
            int id = 0;
            if (data.is_object() && data.contains("content")) {
                const nlohmann::json& content = data["content"];
                // The content may be a number or text: 12 and "12" both give 12. Text that is no
                // number makes std::stoi throw, and the message is dropped with a log entry.
                // Missing content leaves 0.
                id = content.is_string() ? std::stoi(content.get<std::string>()) : content.get<int>();
            }
            // IDs must fit in 16 signed bits. The own seat is skipped because OnSendEmojiMessage
            // has already shown that emoji locally, and showing the echo would display it twice.
            if (id < -32768 || id > 32767 || seat == own)
                return;
            OnDisplayEmoji(SeatPlayerID(seat), id);
        } catch (const std::exception& failure) {
            QVLogger::Error(std::string("Emoji message dropped: ") + failure.what());
        }
        return;
    }
    case QVSocketMessageTypes::OTHERS_QUIT_ROOM: {
        QVLogger::Info("A player quits the room");
        try {
            if (data.contains("content")) {
                // Here content is the seat of the room's new host. The leaving seat is handled
                // after it, so if a message names the same seat twice, that seat ends as INVALID
                // and not as HOST.
                const int master = data["content"].is_string() ? std::stoi(data["content"].get<std::string>())
                                                               : data["content"].get<int>();
                if (master >= 0 && master < 4)
                    ctr.RoomData.RefreshUserState(master, RoomDataContent::HOST);
            }
            const int leaving = FirstSeat(data.contains("initUser") ? data["initUser"] : EMPTY);
            if (leaving >= 0 && leaving < 4) {
                ctr.RoomData.RefreshUserState(leaving, RoomDataContent::INVALID);
                TellConnection(leaving, static_cast<int>(Engine::ConnectionStatus::Quit));
            }
        } catch (const std::exception& failure) {
            QVLogger::Error(std::string("Quit message dropped: ") + failure.what());
        }
        return;
    }
    // The server's answer to the quit message from OnPlayerChoosesToQuit. Cleaning comes before
    // the scene change, so the clean-up in OnDestroyBase then finds nothing left to do.
    case QVSocketMessageTypes::SELF_QUIT_ROOM:
        QVLogger::Info("Quit room");
        CleanGameplayData(true);
        LeaveTo(SceneControllerBase::MAIN_MENU);
        return;
    case QVSocketMessageTypes::IN_GAME_NOT_AUTO_BROADCAST: {
        try {
            const std::string actionName =
                data.is_object() && data.contains("Action") && data["Action"].is_string()
                    ? data["Action"].get<std::string>()
                    : "";
            // While rejoining, in-game messages are dropped until ReconnectAction arrives. That
            // action ends the wait and is itself passed to the engine below.
            if (ctr.ifReconnect) {
                if (actionName != "ReconnectAction")
                    return;
                ctr.ifReconnect = false;
            }
            if (actionName == "MatchInitAction" && data.contains("Content") && data["Content"].is_object() &&
                data["Content"].contains("CardDeckInfo")) {
                ctr.cardInfoJson = data["Content"]["CardDeckInfo"].dump();
            } else if (actionName == "ClassicGameResultAction" && data.contains("Content") &&
                       data["Content"].is_object()) {
                const nlohmann::json& content = data["Content"];
                // Keeps text as it is and writes other values as JSON, so 25 and "25" are both
                // stored as 25. Calling dump on the string would have stored it with its quotes.
                auto asText = [](const nlohmann::json& value) {
                    return value.is_string() ? value.get<std::string>() : value.dump();
                };
                if (content.contains("SelfAddScore"))
                    ctr.RoomData.GameAddScore = asText(content["SelfAddScore"]);
                if (content.contains("MMRChange"))
                    ctr.RoomData.MMRChangeScore = asText(content["MMRChange"]);
            }
            InsertToEngine(text);
        } catch (const std::exception& failure) {
            QVLogger::Error(std::string("In-game message failed: ") + failure.what());
            Engine::QVExceptionWorker::SetException(failure.what());
        }
        return;
    }
    case QVSocketMessageTypes::IN_GAME_AUTO_BROADCAST: {
        if (ctr.ifReconnect)
            return;
        // Here the sender is on the action itself and not inside its data. A message without a
        // sender keeps -1 and goes on to InsertToEngine, where the check decides about it.
        int sender = -1;
        if (action.is_object() && action.contains("initUser"))
            sender = FirstSeat(action["initUser"]);
        else
            QVLogger::Error("The broadcast has no sender seat");
        // The own actions come back as echoes; the engine has them already.
        if (sender == own)
            return;
        try {
            InsertToEngine(text);
        } catch (const std::exception& failure) {
            QVLogger::Error(std::string("In-game message failed: ") + failure.what());
            Engine::QVExceptionWorker::SetException(failure.what());
        }
        return;
    }
    case QVSocketMessageTypes::OTHERS_RECONNECT: {
        QVLogger::Info("Handling other player reconnects");
        // A missing or unreadable seat gives -1, which the range test below rejects, so neither
        // the room data nor the engine is touched.
        const int seat = FirstSeat(data.is_object() && data.contains("initUser") ? data["initUser"] : EMPTY);
        if (seat >= 0 && seat < 4) {
            ctr.RoomData.RefreshUserState(seat, RoomDataContent::READY);
            TellConnection(seat, static_cast<int>(Engine::ConnectionStatus::Connected));
        }
        return;
    }
    case QVSocketMessageTypes::OTHERS_FORCE_QUIT: {
        QVLogger::Info("Handling other player force quits");
        const int seat = FirstSeat(data.is_object() && data.contains("initUser") ? data["initUser"] : EMPTY);
        if (seat >= 0 && seat < 4) {
            // The seat is marked as disconnected, unlike the INVALID of a player who quits, so
            // OTHERS_RECONNECT can set it back to READY.
            ctr.RoomData.RefreshUserState(seat, RoomDataContent::DISCONNECTED);
            TellConnection(seat, static_cast<int>(Engine::ConnectionStatus::Disconnected));
        }
        return;
    }
    case QVSocketMessageTypes::REGAIN_ROOM_INFO: {
        if (data.is_object() && data.contains("content") && data["content"].is_array()) {
            // Each record updates one seat. Records that are malformed, not yet initialised or out
            // of range are skipped, and an unknown status leaves the seat's state as it was.
            for (const nlohmann::json& record : data["content"]) {
                if (!record.is_object() || !record.contains("seatID") ||
                    !record["seatID"].is_number_integer())
                    continue;
                const std::string status = record.value("status", std::string());
                if (status == "notInited")
                    continue;
                const int seat = record["seatID"].get<int>();
                if (seat < 0 || seat > 3)
                    continue;
                QVLogger::Info("Player at seat " + std::to_string(seat) + " with status: " + status);
                if (status == "inGame" || status == "ready" || status == "reconnecting")
                    ctr.RoomData.RefreshUserState(seat, RoomDataContent::READY);
                else if (status == "notReady")
                    ctr.RoomData.RefreshUserState(seat, RoomDataContent::NOT_READY);
                else if (status == "disconnected")
                    ctr.RoomData.RefreshUserState(seat, RoomDataContent::DISCONNECTED);
                else if (status == "quited")
                    ctr.RoomData.RefreshUserState(seat, RoomDataContent::INVALID);
                else if (status == "master")
                    ctr.RoomData.RefreshUserState(seat, RoomDataContent::HOST);
                // Runs after the status so that it wins: a record with status "inGame" and
                // isMaster true first sets READY and then HOST.
                if (record.contains("isMaster") && record["isMaster"].is_boolean() &&
                    record["isMaster"].get<bool>())
                    ctr.RoomData.RefreshUserState(seat, RoomDataContent::HOST);
            }
        }
        // Second step of the rejoin begun in Initialize. The message goes from the own seat to the
        // own seat only, and clearing the flag keeps later periodic answers from sending it again.
        if (ifNeedsReconnectAfterSync) {
            if (auto socket = Socket()) {
                InGameActionMessage init(static_cast<int>(SocketAction::gameinit), {own}, {own},
                                         std::nullopt);
                socket->Talk(QVSocketMessageGenerator::GenerateGeneralInGameActionMessage(init));
            }
            ifNeedsReconnectAfterSync = false;
        }
        StartRoutine(LoadRoomData());
        return;
    }
    case QVSocketMessageTypes::KICK_OUT:
        // Disconnects directly, because CleanGameplayData closes the socket only on its first run
        // and may have run already. A failing clean-up is logged, so the player still reaches the
        // login scene.
        if (auto socket = Socket())
            socket->Disconnect(false);
        ctr.RoomData.RoomState = -1;
        QVLogger::Info("quit to login scene");
        try {
            CleanGameplayData(true);
        } catch (const std::exception& failure) {
            QVLogger::Error(failure.what());
        }
        ctr.ifKickedOut = true;
        LeaveTo(SceneControllerBase::LOGIN);
        return;
    case QVSocketMessageTypes::DC_FORCE_QUIT:
        OnForceQuitWhenOthersDC();
        return;
    default:
        QVLogger::Error("Unknown message type: " + std::to_string(message.ActionId));
        return;
    }
}

// Runs as a routine and waits for the HTTP answer without blocking the frames. Seats can change
// during the wait, so the room data is read after it.
Platform::Routine InGameSceneManager::LoadRoomData() {
    auto request = HTTPRequestGenerator::GenerateGetRoomDataRequest();
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    nlohmann::ordered_json records;
    if (verdict.IsValid()) {
        // With exceptions turned off, a body that is not valid JSON gives a discarded value, which
        // fails the is_object test. records then stays null and takes the failure path below. An
        // empty array still counts as an answer.
        const nlohmann::ordered_json answer =
            nlohmann::ordered_json::parse(verdict.ResponseAsString(), nullptr, false);
        if (answer.is_object() && answer.contains("data") && answer["data"].is_array())
            records = answer["data"];
    }
    if (!records.is_array()) {
        QVLogger::Error("Fail to get room information");
        // This is also the retry: the server's answer reaches REGAIN_ROOM_INFO, which starts this
        // routine again. The pace is set by those answers and not by a loop here.
        SendToAll(static_cast<int>(SocketAction::regaininfo), std::string());
        ++mRoomDataLoads;
        co_return;
    }
    DataCtr& ctr = DataCtr::Instance();
    UIDictionary* binding = UIDictionary::Instance();
    for (int seat = 0; seat < 4; ++seat) {
        if (!ctr.RoomData.IsPlayerValid(seat)) {
            // An invalid seat gets a placeholder user with the ID "-1", so the details of whoever
            // sat there before do not linger.
            ctr.RoomData.RefreshUserData(seat, UserDataContent("-1"));
            continue;
        }
        const std::string playerID = SeatPlayerID(seat);
        for (const nlohmann::ordered_json& record : records) {
            if (!record.is_object() || !record.contains("uid"))
                continue;
            const nlohmann::ordered_json& uid = record["uid"];
            // The uid may come as a number or as text. 42 becomes "42" and then matches the seat's
            // ID, which is text.
            const std::string text = uid.is_string() ? uid.get<std::string>() : uid.dump();
            if (playerID.empty() || text != playerID)
                continue;
            QVLogger::Info("Matching " + record.dump() + " to player seated at: " + std::to_string(seat));
            // The new record is stored before the view is told to redraw, otherwise it would draw
            // the old name and icon. The first matching record wins.
            ctr.RoomData.RefreshUserData(seat, UserDataContent::FromJson(record));
            // The seat view reads its engine player while it redraws its name and icon.
            if (binding != nullptr)
                binding->ApplyChangesToUIComponent(playerID);
            break;
        }
    }
    ++mRoomDataLoads;
}

// Sends the emoji to the room and shows it locally at once, since HandleServerMessage ignores the
// own echo. The ID -1 is sent but not shown here. A position outside 0 to 3 is not shown either.
void InGameSceneManager::OnSendEmojiMessage(int position, int emojiId) {
    if (emojiId == 7) {
        ++DebugCounter;
        QVLogger::Debug("Are you going to trigger the debug raise? " + std::to_string(DebugCounter));
        // The first seven presses only count. The eighth makes the counter 8, resets it and sets
        // the flag that the debug thread polls.
        if (DebugCounter > 7) {
            DebugCounter = 0;
            DebugRaiseFlag.store(true);
        }
    }
    if (auto socket = Socket()) {
        const DataCtr& ctr = DataCtr::Instance();
        ActionMessage message(static_cast<int>(SocketAction::emoji), {position}, {0, 1, 2, 3},
                              std::to_string(emojiId));
        socket->Talk(
            QVSocketMessageGenerator::GenerateActionMessage(message, ctr.UserData.UID(), ctr.PlayerKey));
    }
    if (emojiId != -1 && position >= 0 && position < 4) {
        // A guide battle has no room: the own seat is the owner of the match.
        std::string playerID = SeatPlayerID(position);
        if (playerID.empty() && position == DataCtr::Instance().RoomData.GetMyPosition())
            playerID = ClassicUIDictionary::OwnerUID();
        OnDisplayEmoji(playerID, emojiId);
    }
}

// Besides showing the dialog, tells the other tables by sending emoji -1, which opens their quit
// notice. The test reads the pending exception and not errorMessage, and a server warning is not
// announced to the others.
void InGameSceneManager::DisplayErrorMessageDialog(const std::string& errorMessage) {
    const std::string pending = Engine::QVExceptionWorker::PeekException().mQVExceptionMessage;
    if (pending.find("Server Warning") == std::string::npos)
        OnSendEmojiMessage(DataCtr::Instance().RoomData.GetMyPosition(), -1);
    SceneControllerBase::DisplayErrorMessageDialog(errorMessage);
}

void InGameSceneManager::OnPlayerTryToQuitGame() {
    SetActive(EnsureDialogue, true);
}

void InGameSceneManager::OnPlayerChoosesNotToQuit() {
    SetActive(EnsureDialogue, false);
}

// Only opens the notice; the player still has to confirm. The flag then makes
// OnPlayerChoosesToQuit leave at once instead of waiting for the server's answer.
void InGameSceneManager::OnForceQuitWhenOthersDC() {
    ifForceQuitTriggered = true;
    SetActive(QuitOnOtherErrorDialog, true);
}

// Leaves in one of three ways: at once without a live socket, at once after a forced quit, or
// otherwise by asking the server and waiting for SELF_QUIT_ROOM.
void InGameSceneManager::OnPlayerChoosesToQuit() {
    auto socket = Socket();
    // Set before anything below can close the connection, so the socket client knows by then that
    // the closing is the player's choice.
    if (socket != nullptr)
        socket->SetPlayerChoosesToCloseConnection(true);
    Engine::QVExceptionWorker::RestException();
    SetActive(EnsureDialogue, false);
    OnLoadingStart(false, false);
    DataCtr& ctr = DataCtr::Instance();
    // Dry run has to be read before the clean-up, because CleanGameplayData sets it back to false.
    if (socket == nullptr || socket->DryRun()) {
        ctr.RoomData.RoomState = -1;
        try {
            CleanGameplayData(true);
        } catch (const std::exception& failure) {
            QVLogger::Info(
                std::string("Unknonw things happen when trying to clean game play data in dry run mode ") +
                failure.what());
        }
        LeaveTo(SceneControllerBase::MAIN_MENU);
        return;
    }
    QVLogger::Info(QVLogger::FormatText("Player chooses to quit the game {0}", ifForceQuitTriggered));
    // The room's bots go with the player who leaves; they would sit on in the room otherwise.
    if (Automata* bots = Automata::Existing())
        bots->CleanUpAIPlayers();
    ctr.RoomData.RoomState = -1;
    if (ifForceQuitTriggered) {
        CleanGameplayData(true);
        ifForceQuitTriggered = false;
        LeaveTo(SceneControllerBase::MAIN_MENU);
        return;
    }
    try {
        // The server answers with SELF_QUIT_ROOM, which leaves the scene.
        socket->Talk(QVSocketMessageGenerator::GenerateQuitGameMessage());
    } catch (const std::exception& failure) {
        QVLogger::Error(failure.what());
        CleanGameplayData(true);
        LeaveTo(SceneControllerBase::MAIN_MENU);
    }
}

void InGameSceneManager::OnOpenDeckDialogueWindow() {
    if (DeckDialogueWindow != nullptr)
        DeckDialogueWindow->OnOpenDeckDialogueWindow();
}

void InGameSceneManager::OnDestroyInternal() {
    // The thread is stopped first, so it no longer uses this scene while the gameplay data is
    // being taken down.
    StopDebugThread();
    OnDestroyBase();
}

} // namespace PalaceClient
