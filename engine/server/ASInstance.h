#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/InstanceSettings.h"
#include "engine/match/IServerActionSink.h"
#include "engine/match/InstanceBase.h"
#include "engine/server/ASActionHandler.h"
#include "engine/server/ASComponentBase.h"
#include "engine/server/ASTimeRegulator.h"

namespace GameplayEngine {

class AIServerManagerBase;

// Player ID to client instance, in insertion order: the server reads and delivers in this order.
using ClientInstanceDict = std::vector<std::pair<std::string, std::shared_ptr<IGameplayInstance>>>;

class ASInstanceSettings : public InstanceSettings {
public:
    ASInstanceSettings(ClientInstanceDict clientInstanceDict = {}, int32_t simulateNetworkDelay = 100,
                       int32_t gameSpeed = 1, LoggerType loggerType = LoggerType::FULL_LOG,
                       bool skipFirstDrawCard = false, bool reconnectFromTurnRecord = false)
        : InstanceSettings(gameSpeed, loggerType), mClientInstanceDict(std::move(clientInstanceDict)),
          mSimulateNetworkDelay(simulateNetworkDelay), mSkipFirstDrawCard(skipFirstDrawCard),
          mReconnectFromTurnRecord(reconnectFromTurnRecord) {}

    // Called on the server thread for every envelope the server delivers, just before the client gets
    // it: the server, the receiving client's instance ID, the envelope and the sender it is delivered
    // with. Tests and the test bed watch what each client was told through it; it must not block, and
    // it may read the server's components, which only the server thread touches.
    using DeliveryObserver =
        std::function<void(ASInstance& server, const std::string& clientID,
                           const nlohmann::ordered_json& envelope, const std::string& senderID)>;

    ClientInstanceDict mClientInstanceDict;
    int32_t mSimulateNetworkDelay;
    bool mSkipFirstDrawCard;
    bool mReconnectFromTurnRecord;
    DeliveryObserver mDeliveryObserver;
};

// The local game server's engine instance. It has no action queues, component registry of the engine,
// match manager or random generator: engine code that runs on the server only gets its logger, clock
// and skill dictionary.
class ASInstance : public InstanceBase, public IServerActionSink {
public:
    // A script's "ToServerAction" record: the envelope goes to the server manager's received actions.
    bool ReceiveClientAction(const std::string& fromID, const nlohmann::ordered_json& action,
                             const std::string& toID) override;
    ASInstance(const std::string& id, const ASInstanceSettings& settings);
    ~ASInstance() override;

    EngineActionQueueManager* GetActionManager() override { return nullptr; }
    KeyDictHandler* GetKeyDictHandler() override { return nullptr; }
    GameplayManagerBase* GetGameplayManager() override { return nullptr; }
    GameplayInfoProvider* GetGameplayInfoProvider() override { return nullptr; }
    TipMessageCollection* GetTipMessageCollection() override { return nullptr; }
    UICommands* GetUICommands() override { return nullptr; }
    SkillDictionary* GetSkillDict() override { return &mSkillDict; }
    StoryJsonParser* GetStoryJsonParser() override { return nullptr; }
    QVDebugRender* GetDebugRender() override { return nullptr; }
    ITimeRegulator* GetTimeRegulator() override { return &mASTimeRegulator; }
    ASTimeRegulator& GetASTimeRegulator() { return mASTimeRegulator; }
    QVMath* GetMath() override { return nullptr; }
    void Destory() override;

    ASComponentDict& GetASComponentDict() { return mASComponentDict; }
    ASActionHandlerDict& GetASHandlerDict() { return mASHandlerDict; }
    AIServerManagerBase* GetAIServerManager() const { return mAIServerManager.get(); }
    const ClientInstanceDict& GetClientInstanceDict() const { return mClientInstanceDict; }
    int32_t GetSimulateDelay() const { return mSimulateNetworkDelay; }
    bool IsReconnectFromTurnRecord() const { return mReconnectFromTurnRecord; }
    const ASInstanceSettings& GetASSettings() const { return mASSettings; }
    // Raises std::out_of_range for a client ID that is not one of the server's clients.
    const std::string& GetClientPlayerID(const std::string& clientID) const;
    // The client instance stored under a player ID; std::out_of_range when there is none.
    std::shared_ptr<IGameplayInstance> GetClientByPlayerID(const std::string& playerID) const;

    void PostInit(std::unique_ptr<AIServerManagerBase> manager);

private:
    ASInstanceSettings mASSettings;
    SkillDictionary mSkillDict;
    std::map<std::string, std::string> mClientToPlayerMap;
    ASActionHandlerDict mASHandlerDict;
    ASComponentDict mASComponentDict;
    ClientInstanceDict mClientInstanceDict;
    int32_t mSimulateNetworkDelay;
    bool mReconnectFromTurnRecord;
    ASTimeRegulator mASTimeRegulator;
    std::unique_ptr<AIServerManagerBase> mAIServerManager;
};

} // namespace GameplayEngine
