#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/foundation/ComputerSeatInstance.h"
#include "client/net/QVSocketIngestion.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}
namespace Platform::Net {
class HttpRequest;
}
namespace PalaceClient {

class QVSocketCtr;
struct QVSocketSettings;

// One bot: a server bot account that this device plays in a room. It joins over REST like a player,
// waits for the room server's address, speaks the room protocol on a socket client of its own, readies in
// the lobby, and once the match starts plays its seat with a computer-player engine instance of its own,
// feeding it what the room relays (through the ingestion check) and relaying what it sends. Main thread.
class AIPlayerController : public Platform::Component {
public:
    static constexpr int POOLING_INTERVAL_FRAMES = 300;
    static constexpr int MAX_RETRIES = 10;

    ~AIPlayerController() override;

    // Starts the bot from the bot account answer of "getaiuserinfo".
    void InitializeAIPlayer(const nlohmann::ordered_json& playerData, const std::string& roomId);
    // Joins again (the join routine alone).
    void ConnectToRoom(const std::string& roomId);
    // Sends quit and removes the bot (its socket client 3 s later, then itself).
    void CloseSocketConnection();

    // "AUTOMATA_" + seat + "_" + uid.
    std::string GenerateChannel() const;
    QVSocketCtr* SocketClient() const { return instance; }
    const ComputerSeatInstance* GameplayInstance() const { return gameplayInstance.get(); }
    bool Leaving() const { return mLeaving; }

    void Update() override;

    nlohmann::ordered_json mPlayerData;
    std::string uid;
    std::string djangoRequestId;
    int poolingCount = 0;
    bool ifPoolingBegin = false;
    bool performingPooling = false;
    float timeCounter = 0;
    bool ifConnectionBuilt = false;
    std::string playerKey;
    QVSocketCtr* instance = nullptr;
    bool isInitializationSent = false;
    int seatId = -1;
    float GameplayUpdateCounter = 0;
    float syncTimer = 0;
    std::unique_ptr<ComputerSeatInstance> gameplayInstance;
    bool isGameplayInstanceGenerated = false;
    bool holdHandlingServerMessage = false;
    // Who sits where, from the room's seat records: relays are checked against it.
    RoomSeatPlayers mRoomSeats;
    // The socket settings of the bot's client (tests shorten the connect tries).
    static QVSocketSettings& SocketSettings();
    // The pause before the engine instance is made after the match starts (2 s).
    static double& InstanceDelaySeconds();

protected:
    void OnDestroy() override;

private:
    Platform::Routine JoinRoutine(std::string roomId);
    Platform::Routine PollRoutine(std::shared_ptr<Platform::Net::HttpRequest> request);
    Platform::Routine MakeInstanceRoutine();
    Platform::Routine LeaveRoutine();
    void HandleOneMessage();
    void RelayEngineActions();
    void ReadSeats(const nlohmann::ordered_json& records);
    void SendRoomAction(int32_t action);
    void DeleteInstance();

    std::string ClientKey() const;
    std::weak_ptr<Platform::SceneObject> mSocketObject;
    bool mLeaving = false;
};

} // namespace PalaceClient
