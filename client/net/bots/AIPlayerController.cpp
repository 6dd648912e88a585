/*
 * Takes one bot from its account answer to its seat in a match. Join and poll routines run over
 * HTTP until the back end names a socket address; Update then sends the join message, takes one
 * room message at a time, relays what the bot's engine instance wants to send and asks regularly
 * for fresh seat records. HandleOneMessage learns the bot's seat from those records and starts the
 * making of the engine instance at game start. The socket client lives on a separate scene object,
 * and mLeaving stops Update once the bot is leaving.
 */
#include "client/net/bots/AIPlayerController.h"

#include <exception>

#include "client/foundation/ComputerSeatInstance.h"
#include "client/net/HTTPRequestDoll.h"
#include "client/net/HTTPRequestValidator.h"
#include "client/net/QVSocketCtr.h"
#include "client/net/QVSocketMessages.h"
#include "client/net/QVSocketRelay.h"
#include "client/net/bots/AIHTTPRequestGenerator.h"
#include "client/net/bots/Automata.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;
using nlohmann::ordered_json;

namespace {

// Owns a bot's socket client on the client's own kept-alive object and gives it its per-frame work; the
// client closes its connection when the object goes.
class AISocketHolder : public Platform::Component {
public:
    // The controller keeps a plain pointer to this client, so that pointer is good only as long as
    // this holder lives.
    std::unique_ptr<QVSocketCtr> mClient;
    void Update() override {
        if (mClient) {
            mClient->Update();
        }
    }

protected:
    void OnDestroy() override { mClient.reset(); }
};

// Of the in-game broadcasts, those with these two action ids are passed to the bot's engine queue;
// the others are only logged.
constexpr int32_t SERVER_RESULT = 9;
constexpr int32_t SEAT_RELAY = 10;

} // namespace

// One settings object shared by all bots; a change has to come before PollRoutine makes a bot's
// client.
QVSocketSettings& AIPlayerController::SocketSettings() {
    static QVSocketSettings settings;
    return settings;
}

// Read when MakeInstanceRoutine begins its wait, so a change counts from the next game start.
double& AIPlayerController::InstanceDelaySeconds() {
    static double seconds = 2.0;
    return seconds;
}

// The name changes once the seat is known: uid 42 logs under AUTOMATA_-1_42 at first and under
// AUTOMATA_2_42 after a seat record puts it at seat 2.
std::string AIPlayerController::GenerateChannel() const {
    return std::string(Automata::AUTOMATA_LOG_PREFIX) + "_" + std::to_string(seatId) + "_" + uid;
}

// Reads the top level of the account answer, not its "data" object. A missing or non-text key
// gives an empty string instead of an exception.
std::string AIPlayerController::ClientKey() const {
    auto key = mPlayerData.find("clientkey");
    return key != mPlayerData.end() && key->is_string() ? key->get<std::string>() : std::string();
}

void AIPlayerController::InitializeAIPlayer(const ordered_json& playerData, const std::string& roomId) {
    QVLogger::Info("GenerateAIPlayer: Initialize AI player for roomId: " + roomId,
                   Automata::AUTOMATA_LOG_PREFIX);
    mPlayerData = playerData;
    const ordered_json* id = nullptr;
    // Each level is checked before it is indexed, because indexing a missing key of a non-const
    // JSON object would insert a null there.
    if (mPlayerData.contains("data") && mPlayerData["data"].is_object() &&
        mPlayerData["data"].contains("uid")) {
        id = &mPlayerData["data"]["uid"];
    }
    // A numeric uid becomes its digits, 42 giving "42"; a text uid must not go through dump, which
    // would keep the quotes. ReadSeats turns player ids into text the same way, so the two can be
    // compared.
    uid = id == nullptr ? std::string() : id->is_string() ? id->get<std::string>() : id->dump();
    QVLogger::Info("AI player starts to connect.", GenerateChannel());
    StartRoutine(JoinRoutine(roomId));
}

// Works from the uid and account data already stored, so InitializeAIPlayer must have run before.
void AIPlayerController::ConnectToRoom(const std::string& roomId) {
    StartRoutine(JoinRoutine(roomId));
}

// roomId is taken by value because the coroutine goes on after the caller's string may be gone.
Platform::Routine AIPlayerController::JoinRoutine(std::string roomId) {
    auto request = AIHTTPRequestGenerator::GenerateJoinSpecificRoomRequest(roomId, uid, ClientKey());
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    if (!verdict.IsValid() || verdict.ResponseJson() == nullptr) {
        // Without a room the bot stays idle until all bots are removed.
        co_return;
    }
    const ordered_json& answer = *verdict.ResponseJson();
    auto ticket = answer.find("djangoRequestID");
    if (ticket == answer.end() || !(ticket->is_number_integer() || ticket->is_string())) {
        QVLogger::Error("The bot's join answer has no room ticket", GenerateChannel());
        co_return;
    }
    // The ticket may be a number or text; both are kept as text, 17 becoming "17".
    djangoRequestId = ticket->is_string() ? ticket->get<std::string>() : ticket->dump();
    // Hands over to Update, which does the polling from here. Update has been adding to
    // timeCounter during the join request, so without the reset the first poll could go out at
    // once instead of after a full interval.
    poolingCount = 0;
    ifPoolingBegin = true;
    performingPooling = false;
    timeCounter = 0;
}

Platform::Routine AIPlayerController::PollRoutine(std::shared_ptr<Platform::Net::HttpRequest> request) {
    co_await HTTPRequestDoll::Instance().CallVioletToExecute(request);
    // Cleared as soon as the answer is in, whatever it says, so that Update can start the next
    // poll.
    performingPooling = false;
    const HTTPValidateResult verdict = HTTPRequestValidator::IsHTTPRequestValidate(*request);
    const ordered_json* answer = verdict.ResponseJson();
    std::string host;
    int port = 0;
    bool roomNamed = false;
    if (verdict.IsValid() && answer != nullptr) {
        // at() throws on a missing field and get() on a wrong type, so roomNamed becomes true only
        // when key, address and port have all been read. Otherwise the answer counts as a failed
        // try.
        try {
            playerKey = answer->at("playerKey").get<std::string>();
            host = answer->at("agentIP").get<std::string>();
            port = answer->at("agentPort").get<int>();
            roomNamed = true;
        } catch (const std::exception& error) {
            QVLogger::Error(std::string("The bot's room wait answer names no room: ") + error.what(),
                            GenerateChannel());
        }
    }
    if (roomNamed) {
        ifPoolingBegin = false;
        Platform::SceneObject* object = GetRuntime().CreateObject("AISocketCtr_" + uid);
        object->DontDestroyOnLoad();
        auto* holder = object->AddComponent<AISocketHolder>();
        // The client is fully set up before buildCon starts the connection.
        holder->mClient = std::make_unique<QVSocketCtr>(SocketSettings());
        instance = holder->mClient.get();
        instance->TriggerSceneReloadOnFailures = false;
        instance->DelayFactor = 5;
        instance->LogChannel = GenerateChannel();
        instance->buildCon(host, port);
        mSocketObject = object->Weak();
        // Means that the client exists, not that it is connected: Update still checks IfConnected
        // before it talks.
        ifConnectionBuilt = true;
        co_return;
    }
    // A plain "fail" from the server ends the polling at once; other unusable answers only use up
    // a try.
    const bool serverRefused = answer != nullptr && answer->is_object() && answer->contains("result") &&
                               (*answer)["result"].is_string() &&
                               (*answer)["result"].get<std::string>() == "fail";
    // The count goes from 0 to 10, so ten failed polls are followed by another and the eleventh
    // failure gives up.
    if (poolingCount <= MAX_RETRIES - 1 && !serverRefused) {
        ++poolingCount;
        QVLogger::Info("Continue with pooling " + std::to_string(poolingCount), GenerateChannel());
        co_return;
    }
    ifPoolingBegin = false;
    QVLogger::Info("failed to join room", GenerateChannel());
    // No socket client exists yet, so the bot can go without a quit message or LeaveRoutine. The
    // flag keeps Update and CloseSocketConnection from acting until the object is gone.
    mLeaving = true;
    QVLogger::Info("Going to destroy " + Object().Name(), Automata::AUTOMATA_LOG_PREFIX);
    Object().Destroy();
}

void AIPlayerController::Update() {
    if (mLeaving) {
        return;
    }
    // The intervals below are frame counts multiplied by the current frame time, so they follow
    // the frame rate: 300 frames are about 5 s at 60 frames per second.
    const float frame = static_cast<float>(GetRuntime().Clock().DeltaTime());
    if (!ifConnectionBuilt) {
        if (ifPoolingBegin && !performingPooling && timeCounter >= POOLING_INTERVAL_FRAMES * frame) {
            timeCounter = 0;
            QVLogger::Info("Pooling for room socket info", GenerateChannel());
            performingPooling = true;
            StartRoutine(PollRoutine(
                AIHTTPRequestGenerator::GenerateWaitForRoomRequest(djangoRequestId, uid, ClientKey())));
        } else {
            // Also runs while a poll is under way, so the interval is measured from the start of
            // one poll to the start of the next. An answer that takes longer than that is followed
            // by the next poll without a further pause.
            timeCounter += frame;
        }
        return;
    }
    if (instance == nullptr) {
        return;
    }
    // Messages that arrived before the room closed the connection are still handled: the room kicks a
    // seat by telling every seat and then closing the kicked one's connection.
    if (!instance->IfConnected() && !instance->IfDataAvailable()) {
        return;
    }
    // The join message goes out before Update handles any room message; the rest waits for the
    // next frame.
    if (!isInitializationSent) {
        instance->Talk(QVSocketMessageGenerator::GenerateJoinMessage(playerKey, uid));
        isInitializationSent = true;
        return;
    }
    // At a steady frame rate the counter needs about four frames to pass three frame times, so a
    // message is handled on roughly every fifth frame.
    if (GameplayUpdateCounter > 3 * frame) {
        GameplayUpdateCounter = 0;
        try {
            HandleOneMessage();
        } catch (const std::exception& error) {
            // One message that cannot be handled is dropped; the bot goes on with the next frame.
            QVLogger::Error(std::string("AI player fails to handle a message: ") + error.what(),
                            GenerateChannel());
        }
        // The message may have been a kick or a forced quit; nothing from the engine may be
        // relayed after the quit message.
        if (mLeaving) {
            return;
        }
        if (isGameplayInstanceGenerated && gameplayInstance) {
            RelayEngineActions();
        }
    } else {
        GameplayUpdateCounter += frame;
    }
    // About every 600 frames the room is asked for its seat records again, which refreshes the
    // table that relays are checked against.
    if (syncTimer > 600 * frame) {
        syncTimer = 0;
        SendRoomAction(static_cast<int32_t>(SocketAction::regaininfo));
    } else {
        syncTimer += frame;
    }
}

void AIPlayerController::SendRoomAction(int32_t action) {
    if (instance == nullptr) {
        return;
    }
    // The sender is the bot's own seat, which is -1 until a seat record names the bot; the list 0
    // to 3 addresses the four seats.
    const ActionMessage message(action, {seatId}, {0, 1, 2, 3}, std::string());
    instance->Talk(QVSocketMessageGenerator::GenerateActionMessage(message, uid, playerKey));
}

void AIPlayerController::ReadSeats(const ordered_json& records) {
    if (!records.is_array()) {
        return;
    }
    // Built from scratch and stored at the end, so a seat that the new records leave out does not
    // keep its former player. The bot's own seatId keeps its old value when no record carries its
    // uid.
    RoomSeatPlayers seats;
    for (const ordered_json& record : records) {
        if (!record.is_object() || record.value("status", std::string()) == "notInited") {
            continue;
        }
        const auto seat = QVSocketIngestion::WireSeat(record.value("seatID", ordered_json()));
        auto player = record.find("playerID");
        // Records without a usable seat or a player id are skipped; the check also guards the
        // index into the table below.
        if (!seat || player == record.end()) {
            continue;
        }
        const std::string id = player->is_string() ? player->get<std::string>() : player->dump();
        if (record.value("status", std::string()) == "quited") {
            continue;
        }
        seats[static_cast<std::size_t>(*seat)] = id;
        if (id == uid) {
            seatId = *seat;
        }
    }
    mRoomSeats = seats;
}

void AIPlayerController::HandleOneMessage() {
    // Returning before GetLatestMessage leaves the waiting messages with the client, so a hold
    // delays them and loses none.
    if (holdHandlingServerMessage || instance == nullptr || !instance->IfDataAvailable()) {
        return;
    }
    const std::string text = instance->GetLatestMessage();
    const QVSocketMessage message = QVSocketMessageDecoder::DecodeMessageFromString(text);
    // With exceptions turned off, text that is not JSON gives a discarded value, which fails the
    // is_object test below and leaves data null.
    const ordered_json parsed = ordered_json::parse(text, nullptr, false);
    const ordered_json empty;
    const ordered_json& action =
        parsed.is_object() && parsed.contains("clientAction") ? parsed["clientAction"] : empty;
    const ordered_json data = action.is_object() ? action.value("data", ordered_json()) : ordered_json();
    switch (QVSocketMessageDecoder::DetermineActionType(message.ActionId)) {
    case QVSocketMessageTypes::SERVER_WARNING:
        QVLogger::Info("AI player receives server warning. Seat: " + std::to_string(seatId),
                       GenerateChannel());
        break;
    case QVSocketMessageTypes::INIT:
        QVLogger::Info("Room Initialization", GenerateChannel());
        if (data.is_object()) {
            ReadSeats(data.value("content", ordered_json()));
        }
        // The seat records have just been read, so the log channel and the ready message below
        // carry the real seat instead of -1.
        instance->LogChannel = GenerateChannel();
        SendRoomAction(static_cast<int32_t>(SocketAction::ready));
        break;
    case QVSocketMessageTypes::REGAIN_ROOM_INFO:
        // Not a bot's business in the room, but it keeps the seat table the relays are checked against.
        if (data.is_object()) {
            ReadSeats(data.value("content", ordered_json()));
        }
        break;
    case QVSocketMessageTypes::OTHERS_JOIN:
        // A newcomer's id comes with the room's next seat records.
        SendRoomAction(static_cast<int32_t>(SocketAction::regaininfo));
        break;
    case QVSocketMessageTypes::GAME_START:
        QVLogger::Info("Game Start!", GenerateChannel());
        // Messages wait until MakeInstanceRoutine lifts the hold; handled now, the first
        // broadcasts of the match would be dropped for want of an engine instance. The answer to
        // the regaininfo request waits as well.
        holdHandlingServerMessage = true;
        SendRoomAction(static_cast<int32_t>(SocketAction::regaininfo));
        StartRoutine(MakeInstanceRoutine());
        break;
    case QVSocketMessageTypes::IN_GAME_NOT_AUTO_BROADCAST:
    case QVSocketMessageTypes::IN_GAME_AUTO_BROADCAST:
        if (!gameplayInstance) {
            break;
        }
        QVLogger::Info(data.dump(), Automata::AUTOMATA_LOG_PREFIX);
        if (message.ActionId == SERVER_RESULT || message.ActionId == SEAT_RELAY) {
            // The raw text goes in with the seat table, so the ingestion can check the relay
            // against who sits where.
            QVSocketIngestion::Ingest(text, mRoomSeats, gameplayInstance->Queue(), GenerateChannel());
        }
        break;
    case QVSocketMessageTypes::OWNER_KICK_PLAYER: {
        QVLogger::Info("Owner kicks out a player", GenerateChannel());
        const auto kicked =
            data.is_object() ? QVSocketIngestion::WireSeat(data.value("kickedPlayerSeatId", ordered_json()))
                             : std::nullopt;
        // Every seat is told of a kick, so the bot leaves only when the seat named is its own; an
        // unreadable seat is ignored.
        if (kicked && *kicked == seatId) {
            QVLogger::Info("AI player at seat: " + std::to_string(seatId) +
                               " is kicked out of room by room owner",
                           GenerateChannel());
            CloseSocketConnection();
        }
        break;
    }
    case QVSocketMessageTypes::DC_FORCE_QUIT:
        QVLogger::Info("AI player receives Others Force Quit. Seat: " + std::to_string(seatId),
                       GenerateChannel());
        CloseSocketConnection();
        break;
    default:
        break;
    }
}

Platform::Routine AIPlayerController::MakeInstanceRoutine() {
    co_await Platform::WaitSeconds{InstanceDelaySeconds()};
    // The game speed is the setting "REPLAY_SPEED"; an earlier instance under the bot's uid (a reused bot
    // account) is deleted first.
    gameplayInstance.reset();
    gameplayInstance = ComputerSeatInstance::Create(uid);
    // The hold ends even when no instance was made; the bot then still handles room messages but
    // drops in-game broadcasts.
    isGameplayInstanceGenerated = gameplayInstance != nullptr;
    holdHandlingServerMessage = false;
}

void AIPlayerController::RelayEngineActions() {
    // Returning before ExtractServerQueue leaves the engine's outgoing actions in its queue for a
    // later call.
    if (!gameplayInstance->MatchHasBegun()) {
        return;
    }
    // Without a seat of its own the relay builders would fill in the device player's seat, so the bot
    // would speak for the host; what it has to send waits until a seat record names it.
    if (seatId < 0) {
        return;
    }
    for (const auto& action : gameplayInstance->Queue().ExtractServerQueue()) {
        QVLogger::Debug("Server Action: " + action->GetClassName() + " Target ID: " + action->mTargetID,
                        GenerateChannel());
        const auto text = QVSocketRelay::GenerateRelay(QVSocketRelay::RouteOf(*action), action->ToJson(), uid,
                                                       playerKey, seatId);
        // An action for which the relay builder gives no text is not sent.
        if (text && instance != nullptr) {
            instance->Talk(*text);
        }
    }
}

void AIPlayerController::CloseSocketConnection() {
    // A second call does nothing, so a kick followed by a clean-up sends one quit and starts one
    // LeaveRoutine.
    if (mLeaving) {
        return;
    }
    if (instance != nullptr) {
        SendRoomAction(static_cast<int32_t>(SocketAction::quit));
    }
    mLeaving = true;
    StartRoutine(LeaveRoutine());
}

Platform::Routine AIPlayerController::LeaveRoutine() {
    if (instance != nullptr) {
        // Gives the quit message time to go out: the holder is on its own object and keeps
        // updating the client while this bot's Update is already stopped.
        co_await Platform::WaitSeconds{3.0};
        // If the socket object went during the wait, the client went with it and the plain pointer
        // must not be used.
        if (auto object = mSocketObject.lock()) {
            QVLogger::Info("Going to destroy " + object->Name(), Automata::AUTOMATA_LOG_PREFIX);
            instance->Disconnect(false);
            object->Destroy();
        }
        instance = nullptr;
    }
    QVLogger::Info("Going to destroy " + Object().Name(), Automata::AUTOMATA_LOG_PREFIX);
    Object().Destroy();
}

AIPlayerController::~AIPlayerController() = default;

void AIPlayerController::DeleteInstance() {
    // Instance and flag are cleared together, because Update tests both before relaying.
    gameplayInstance.reset();
    isGameplayInstanceGenerated = false;
}

void AIPlayerController::OnDestroy() {
    // A leaving bot takes its engine instance with it (the account may be handed out again).
    DeleteInstance();
    // The socket object is kept alive on its own and would outlast the bot, so it is removed here
    // if LeaveRoutine has not done so.
    if (auto object = mSocketObject.lock()) {
        object->Destroy();
    }
    instance = nullptr;
}

} // namespace PalaceClient
