/*
 * Runs one Classic match of a room on the engine's local game server, with seats that are known to
 * it only by client IDs. Start turns the seats and options into a set-up envelope, creates the
 * server and gives it a RoomStream. After that Relay checks a seat's envelope and passes it on,
 * the stream digests it, and the results leave through Deliver. A rejoin takes a longer path:
 * RequestReconnect sends a request, the stream hands the record to RecordReady, and
 * DeliverReconnect builds the answer. The IDs made by ClientIDOf link all these steps, so they
 * have to agree everywhere.
 */
#include "tools/devserver/GameTable.h"

#include <random>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/actions/ServerActionSet.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/match/InstanceBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASLocalClassicManager.h"
#include "engine/server/ASMatchInitAction.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASStream.h"
#include "engine/server/ASTurnRecord.h"
#include "tools/devserver/RoomServer.h"

namespace Palace::DevServer {

using Json = nlohmann::ordered_json;
using namespace GameplayEngine;

namespace {

// A seat's client as the server sees it: only an ID. The seat's engine runs on the player's device,
// so there are no queues for the server to pull from; what the seat sends is handed to the server by
// the room server instead.
class RemoteSeatInstance : public InstanceBase {
public:
    RemoteSeatInstance(const std::string& id, const InstanceSettings& settings) : InstanceBase(id, settings) {}
    // Code that reaches a seat through InstanceBase gets null for every engine part below, so it
    // may use no more of a seat than its ID and settings.
    EngineActionQueueManager* GetActionManager() override { return nullptr; }
    KeyDictHandler* GetKeyDictHandler() override { return nullptr; }
    GameplayManagerBase* GetGameplayManager() override { return nullptr; }
    GameplayInfoProvider* GetGameplayInfoProvider() override { return nullptr; }
    TipMessageCollection* GetTipMessageCollection() override { return nullptr; }
    UICommands* GetUICommands() override { return nullptr; }
    SkillDictionary* GetSkillDict() override { return nullptr; }
    StoryJsonParser* GetStoryJsonParser() override { return nullptr; }
    QVDebugRender* GetDebugRender() override { return nullptr; }
    ITimeRegulator* GetTimeRegulator() override { return nullptr; }
    QVMath* GetMath() override { return nullptr; }
    void Destory() override {}
};

// Decides whether a result addressed to "to" goes to clientID. The address is either one client's
// ID or a group word that is read relative to the effective sender. With seats 0, 1 and 2 and seat
// 1 as the effective sender, TO_SENDER reaches seat 1, TO_OTHERS reaches 0 and 2, and TO_ALL
// reaches all three. An address that matches nothing reaches nobody.
bool Reaches(const std::string& to, const std::string& effectiveSender, const std::string& clientID) {
    if (to == clientID) {
        return true;
    }
    if (to == ServerActionSet::TO_SENDER) {
        return effectiveSender == clientID;
    }
    if (to == ServerActionSet::TO_OTHERS) {
        return effectiveSender != clientID;
    }
    return to == ServerActionSet::TO_ALL;
}

// The room server's stream: the server's results leave through the room sockets instead of going into
// client instances on this process.
// The room server's own request on the server's action list: a seat rejoined and needs the record.
constexpr const char* RECONNECT_REQUEST = "DevServerReconnectRequest";

// Takes each incoming action, has the server's handlers apply it, and sends every result to the
// seats it is addressed to. It keeps copies of its three callbacks and no pointer to the
// GameTable. SeatOfClient gives -1 for an ID that belongs to no seat.
class RoomStream : public ASStreamBase {
public:
    using SeatOfClient = std::function<int(const std::string& clientID)>;
    using RecordReady = std::function<void(int seat, const Json& record)>;
    RoomStream(GameTable::Deliver deliver, SeatOfClient seatOf, RecordReady recordReady)
        : mDeliver(std::move(deliver)), mSeatOf(std::move(seatOf)), mRecordReady(std::move(recordReady)) {}

    void DigestAction(const ServerActionSet& incoming, ASInstance* server) override {
        // The reconnect request is answered here and returns before the handler dictionary is
        // asked, so it produces no results for the seats.
        if (incoming.GetActionName() == RECONNECT_REQUEST) {
            // On the server thread, so the server's piles and players are read where they live.
            auto* manager = dynamic_cast<AIServerManager*>(server->GetAIServerManager());
            // With a manager of another type there are no stats or turn count to read, and the
            // request ends without a record.
            if (manager != nullptr) {
                mRecordReady(mSeatOf(incoming.mFrom),
                             ASTurnRecord::MakeTurnDump(server, manager->GetPlayerStatsData(), manager->mTurnCount));
            }
            return;
        }
        std::optional<ServerActionSetList> results;
        try {
            results = server->GetASHandlerDict().HandleIncomingAction(incoming);
        } catch (const std::exception& error) {
            // A seat's envelope that the server cannot apply is dropped; the match goes on.
            server->GetLogger()->Error("Room stream drops " + incoming.GetActionName() + " from " + incoming.mFrom +
                                       ": " + error.what());
            return;
        }
        // No result list means that there is nothing to send, which is not an error.
        if (!results) {
            return;
        }
        // This is the observer GameTable::Start put into the settings; it may be empty and is
        // tested before each call.
        const ASInstanceSettings::DeliveryObserver& observer = server->GetASSettings().mDeliveryObserver;
        for (const ServerActionSet& result : *results) {
            // Only the result without an address is skipped; the others in the same list still go
            // out.
            if (result.mTo == ServerActionSet::TO_INVALID) {
                server->GetLogger()->Error("Room stream cannot address " + result.GetActionName());
                continue;
            }
            // A result made by the server counts as an answer to whoever sent the incoming action,
            // so that TO_SENDER and TO_OTHERS have a seat to refer to. If seat 2 acts and the
            // server answers TO_SENDER, the effective sender is seat 2, and the envelope leaves as
            // message 9 with sender seat -1. If the result still carries seat 2 as its own sender,
            // it is a relayed action and leaves as message 10 with sender seat 2.
            const bool fromServer = result.mFrom == ServerActionSet::SERVER_MANAGER;
            const std::string effectiveSender = fromServer ? incoming.mFrom : result.mFrom;
            const int senderSeat = fromServer ? -1 : mSeatOf(result.mFrom);
            for (const auto& [playerID, client] : server->GetClientInstanceDict()) {
                if (!Reaches(result.mTo, effectiveSender, client->GetID())) {
                    continue;
                }
                // The observer sees an envelope just before it is delivered, once for each client
                // it reaches.
                if (observer) {
                    observer(*server, client->GetID(), result.GetActionData(), effectiveSender);
                }
                mDeliver(mSeatOf(client->GetID()), fromServer ? 9 : 10, senderSeat, result.GetActionData());
            }
        }
    }

    // Nothing is left to post here, because DigestAction already delivers the results itself.
    void PostActions(const Json&) override {}

private:
    GameTable::Deliver mDeliver;
    SeatOfClient mSeatOf;
    RecordReady mRecordReady;
};

} // namespace

// The options are copied field by field, so the caller's RoomServerOptions need not outlive the
// constructor. No server exists until Start.
GameTable::GameTable(int32_t roomID, std::vector<SeatEntry> seats, bool hideCardRequested,
                     const RoomServerOptions& options, Deliver deliver)
    : mRoomID(roomID), mSeats(std::move(seats)), mHideCardRequested(hideCardRequested),
      mServerID("AS_room" + std::to_string(roomID)), mGameSpeed(options.mGameSpeed),
      mNetworkDelayMs(options.mNetworkDelayMs), mSeed(options.mSeed), mStartHandCount(options.mStartHandCount),
      mStartHP(options.mStartHP), mDeck(options.mClassicDeck), mObserver(options.mDeliveryObserver),
      mDeliver(std::move(deliver)) {
    // Seed 0 asks for a random one. The remainder is 0 to 999999 and the added 1 makes it 1 to
    // 1000000, so a drawn seed is never 0 again; a draw of 1999999 gives 1000000. The chosen seed
    // appears in SetUpText, which lets a match be set up again with the same number.
    if (mSeed == 0) {
        std::random_device device;
        mSeed = static_cast<int32_t>(device() % 1000000) + 1;
    }
}

GameTable::~GameTable() {
    try {
        Stop();
    } catch (const std::exception&) {
        // A destructor cannot report; Stop has taken down what it could.
    }
}

// The one place where a seat's client ID is formed: seat 2 of room 7 is "room7_seat2". The remote
// instances, the stream's seat lookup, Relay and the reconnect answer all depend on this exact
// text.
std::string GameTable::ClientIDOf(int seat) const {
    return "room" + std::to_string(mRoomID) + "_seat" + std::to_string(seat);
}

// Empty until Start has built the envelope; the text stays available after Stop.
std::string GameTable::SetUpText() const {
    return mSetUpText;
}

// Works in three stages: build the set-up envelope, create the server with its stream, then
// initialise the manager from the envelope and send each player a copy. RecordReady and the
// observer are read here once, so setting them later does not change a running match.
void GameTable::Start() {
    Json players = Json::array();
    for (size_t i = 0; i < mSeats.size(); ++i) {
        Json entry;
        entry["StartHandCount"] = mStartHandCount;
        entry["playerID"] = mSeats[i].mPlayerID;
        // The index is the position in mSeats, not the room seat: if seats 1 and 3 play, they get
        // indexes 0 and 1. The first entry in the list is the starter.
        entry["playerIndex"] = static_cast<int>(i);
        entry["isStarter"] = i == 0 ? 1 : 0;
        entry["isAI"] = 0;
        entry["startHP"] = mStartHP;
        entry["startTP"] = 0;
        entry["startVP"] = 0;
        entry["CardDeckInfo"] = Json::array();
        for (const auto& [type, count] : mDeck) {
            entry["CardDeckInfo"].push_back({{"Type", type}, {"Level", 1}, {"Count", count}});
        }
        entry["CardDeckOrder"] = Json::array();
        players.push_back(entry);
    }
    Json content;
    // The room's setting is asked for as it stands; the local game server cannot serve hidden cards
    // and sets every match up with the switch off (and logs that it did).
    content["HideCardSwitch"] = mHideCardRequested ? 1 : 0;
    content["RandSeed"] = mSeed;
    content["VSMode"] = 0;
    content["PlayerList"] = players;
    Json envelope;
    envelope["Action"] = "ASMatchInitAction";
    envelope["TargetID"] = "ClassicGameplayManager";
    envelope["Content"] = content;
    // The text is kept before anything can fail, so it can be read even when the server refuses
    // the set-up.
    mSetUpText = envelope.dump();

    ClientInstanceDict clients;
    const InstanceSettings seatSettings(mGameSpeed, InstanceSettings::LoggerType::MEMORY_LOG);
    for (const SeatEntry& seat : mSeats) {
        auto remote = std::make_shared<RemoteSeatInstance>(ClientIDOf(seat.mSeat), seatSettings);
        mRemoteSeats.push_back(remote);
        // The dictionary is keyed by player ID while the instance carries the client ID; the
        // engine looks clients up by the first and the stream addresses them by the second.
        clients.emplace_back(seat.mPlayerID, remote);
    }
    ASInstanceSettings settings(clients, mNetworkDelayMs, mGameSpeed, InstanceSettings::LoggerType::MEMORY_LOG);
    settings.mDeliveryObserver = mObserver;
    mServer = InstanceManager::CreateASInstance(mServerID, settings);
    std::map<std::string, int> seatOfClient;
    for (const SeatEntry& seat : mSeats) {
        seatOfClient[ClientIDOf(seat.mSeat)] = seat.mSeat;
    }
    // The lookup owns its map, so the stream can use it on the server thread without touching the
    // table's members.
    auto seatOf = [seatOfClient](const std::string& clientID) {
        auto found = seatOfClient.find(clientID);
        return found != seatOfClient.end() ? found->second : -1;
    };
    Deliver deliver = mDeliver;
    // Calling an empty std::function throws, so a table without a RecordReady gets one that does
    // nothing.
    RecordReady recordReady = mRecordReady ? mRecordReady : RecordReady([](int, const Json&) {});
    mServer->PostInit(std::make_unique<ASLocalClassicManager>(
        std::make_unique<RoomStream>(deliver, seatOf, recordReady), mServer.get()));
    // The cast relies on the manager handed to PostInit just above being an ASLocalClassicManager.
    auto* manager = static_cast<ASLocalClassicManager*>(mServer->GetAIServerManager());
    try {
        Actions::EngineActionPtr created = EngineActionAPIs::CreateActionFromJson(envelope, mServer.get(), -1);
        auto* setUp = dynamic_cast<Actions::ASMatchInitAction*>(created.get());
        if (setUp == nullptr) {
            throw std::runtime_error("The room's set-up is not a match set-up");
        }
        manager->InitFromASMatchInitAction(*setUp);
        // Every player gets a clone of its own, because the owner and the client differ from copy
        // to copy. The players come from the manager, so this has to follow
        // InitFromASMatchInitAction.
        Actions::EngineActionList copies;
        for (const auto& player : manager->GetPlayerList()) {
            std::shared_ptr<Actions::ASMatchInitAction> copy = setUp->Clone();
            copy->mOwnerPlayer = player.get();
            copy->mClientID = mServer->GetClientByPlayerID(player->GetID())->GetID();
            copies.push_back(copy);
        }
        manager->Start();
        // The copies are sent in the server's name and not in that of a seat.
        manager->RecieveActions(ServerActionSet::SERVER_MANAGER, copies);
    } catch (...) {
        // A failed start gives up both the table's reference and the registered instance. With
        // mServer null again, Relay refuses, IsRunning is false and Stop has nothing to end; the
        // caller gets the original error.
        mServer.reset();
        InstanceManager::DeleteASInstance(mServerID);
        throw;
    }
}

// Checks run from the cheapest to the most specific, and refusal is written only when the answer
// is false. True means that the envelope was handed over, not that the server accepted it: an
// error while it is applied shows up later in DigestAction, which logs it and drops the envelope.
bool GameTable::Relay(int seat, int messageNumber, const Json& envelope, std::string& refusal) {
    if (!mServer || mServer->GetAIServerManager() == nullptr) {
        refusal = "no match is running";
        return false;
    }
    // Only seats of this match may send; a user in the room who does not play is turned away here.
    const auto entry = std::find_if(mSeats.begin(), mSeats.end(), [&](const SeatEntry& s) { return s.mSeat == seat; });
    if (entry == mSeats.end()) {
        refusal = "seat " + std::to_string(seat) + " does not play in this match";
        return false;
    }
    if (!envelope.is_object() || !envelope.contains("Action") || !envelope["Action"].is_string() ||
        !envelope.contains("TargetID") || !envelope["TargetID"].is_string()) {
        refusal = "the in-game data is not an engine action envelope";
        return false;
    }
    const std::string action = envelope["Action"].get<std::string>();
    // The registry's inheritance test takes full class names, so both the action and the base
    // kinds get the same prefix.
    const std::string name = "GameplayEngine.Actions." + action;
    if (!EngineActionAPIs::IsActionClass(action)) {
        refusal = "no action class " + action;
        return false;
    }
    auto is = [&](const char* base) {
        return Actions::ActionRegistry::DerivesFrom(name, std::string("GameplayEngine.Actions.") + base);
    };
    // The address starts as the other seats and becomes TO_INVALID for an action meant for the
    // server alone, which has no seat to go to.
    std::string to = ServerActionSet::TO_OTHERS;
    bool fits = false;
    // The message number must agree with the action's kind. A BroadCastOnlyAction fits message 10,
    // but sent as 9 it is refused unless it also derives from one of the two kinds for 9. Any
    // other number, such as 11, leaves fits false.
    if (messageNumber == 9) {
        fits = is("ServerCheckAction") || is("ToServerOnlyAction");
        if (is("ToServerOnlyAction")) {
            to = ServerActionSet::TO_INVALID;
        }
    } else if (messageNumber == 10) {
        fits = is("BroadCastOnlyAction");
    } else if (messageNumber == 12) {
        fits = is("NormalAction");
    }
    if (!fits) {
        refusal = action + " is not an action a client sends as message " + std::to_string(messageNumber);
        return false;
    }
    // The sender is formed from the seat argument and not read from the envelope, so a seat's
    // envelope is passed on under that seat's own ID.
    mServer->GetAIServerManager()->RecieveAction(ClientIDOf(seat), envelope, to);
    return true;
}

// The request travels the same way as a seat's action, so that DigestAction reads the state on the
// server thread and not on the caller's. It does not pass through Relay. Without a running match
// it does nothing.
void GameTable::RequestReconnect(int seat) {
    if (!mServer || mServer->GetAIServerManager() == nullptr) {
        return;
    }
    Json request;
    request["Action"] = RECONNECT_REQUEST;
    request["Tick"] = 0;
    request["TargetID"] = "ClassicGameplayManager";
    request["Content"] = Json::object();
    mServer->GetAIServerManager()->RecieveAction(ClientIDOf(seat), request, ServerActionSet::TO_INVALID);
}

// Rebuilds the match state from the record on a second, temporary server and takes from it one
// set-up action for the rejoining seat. That server's manager is initialised but never started.
// The answer leaves through mDeliver on the calling thread.
void GameTable::DeliverReconnect(int seat, const Json& record) {
    ClientInstanceDict clients;
    const InstanceSettings seatSettings(mGameSpeed, InstanceSettings::LoggerType::MEMORY_LOG);
    for (const SeatEntry& entry : mSeats) {
        clients.emplace_back(entry.mPlayerID, std::make_shared<RemoteSeatInstance>(ClientIDOf(entry.mSeat), seatSettings));
    }
    // The suffix keeps the temporary server apart from the running one in the registry: seat 2 of
    // room 7 uses "AS_room7_reconnect2".
    const std::string scratchID = mServerID + "_reconnect" + std::to_string(seat);
    ASInstanceSettings settings(clients, 0, mGameSpeed, InstanceSettings::LoggerType::MEMORY_LOG, false, true);
    std::shared_ptr<ASInstance> scratch = InstanceManager::CreateASInstance(scratchID, settings);
    try {
        scratch->PostInit(std::make_unique<ASLocalClassicManager>(
            std::make_unique<RoomStream>(Deliver(), [](const std::string&) { return -1; },
                                         [](int, const Json&) {}),
            scratch.get()));
        auto* manager = static_cast<ASLocalClassicManager*>(scratch->GetAIServerManager());
        Json envelope;
        envelope["Action"] = "ASReconnectAction";
        envelope["TargetID"] = "ClassicGameplayManager";
        envelope["Content"] = record;
        Actions::EngineActionPtr created = EngineActionAPIs::CreateActionFromJson(envelope, scratch.get(), -1);
        // The reconnect action is handled through its match set-up base, so the same
        // initialisation serves both; a record that gives another type sends nothing.
        auto* reconnect = dynamic_cast<Actions::ASMatchInitAction*>(created.get());
        if (reconnect != nullptr) {
            manager->InitFromASMatchInitAction(*reconnect);
            const auto entry = std::find_if(mSeats.begin(), mSeats.end(), [&](const SeatEntry& s) { return s.mSeat == seat; });
            // A seat that is not in this match gives a null player and gets no answer.
            ASPlayerBase* player = entry != mSeats.end() ? manager->GetPlayerByID(entry->mPlayerID) : nullptr;
            if (player != nullptr) {
                std::shared_ptr<Actions::ASMatchInitAction> copy = reconnect->Clone();
                // As in Start, the copy is tied to its player and client before it is turned into
                // JSON.
                copy->mOwnerPlayer = player;
                copy->mClientID = ClientIDOf(seat);
                mDeliver(seat, 9, -1, copy->ToJsonData());
            }
        }
    } catch (const std::exception& error) {
        mServer->GetLogger()->Error(std::string("The reconnect record could not be read: ") + error.what());
    }
    // Errors derived from std::exception are caught above, so this clean-up follows success and
    // failure alike and leaves the ID free for the seat's next rejoin.
    scratch.reset();
    InstanceManager::DeleteASInstance(scratchID);
}

// False before Start, after Stop, and also when the manager has shut down or its thread has ended
// while the table still holds the server.
bool GameTable::IsRunning() const {
    return mServer && mServer->GetAIServerManager() != nullptr && !mServer->GetAIServerManager()->IsShutDown() &&
           mServer->GetAIServerManager()->IsThreadRunning();
}

// Asks the server to archive the match, waits for it within a limit, and then deletes it. A second
// call returns at once, so an explicit Stop followed by the destructor is fine.
void GameTable::Stop() {
    if (mStopped) {
        return;
    }
    // Set before the work begins, so the destructor does not repeat a Stop that threw halfway.
    mStopped = true;
    if (!mServer) {
        return;
    }
    if (AIServerManagerBase* manager = mServer->GetAIServerManager()) {
        Json archive;
        archive["Action"] = "GameArchiveAction";
        archive["Tick"] = 0;
        archive["TargetID"] = "GameArchive";
        archive["Content"] = Json::object();
        // The archive step is sent under the first seat's ID, or an empty ID when there are no
        // seats, and goes straight to the manager without Relay's checks.
        manager->RecieveAction(mSeats.empty() ? std::string() : ClientIDOf(mSeats[0].mSeat), archive,
                               ServerActionSet::TO_INVALID);
        manager->WaitForComplete(5000);
    }
    mServer.reset();
    // The server may already be gone from the registry, so it is looked up before it is deleted.
    if (InstanceManager::FindInstance(InstanceManager::Registry::AS, mServerID)) {
        InstanceManager::DeleteASInstance(mServerID);
    }
}

} // namespace Palace::DevServer
