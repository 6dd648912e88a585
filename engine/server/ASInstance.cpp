#include "engine/server/ASInstance.h"

#include <stdexcept>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASServerSkills.h"

namespace GameplayEngine {

ASInstance::ASInstance(const std::string& id, const ASInstanceSettings& settings)
    : InstanceBase(id, settings), mASSettings(settings), mASHandlerDict(this), mASComponentDict(this),
      mClientInstanceDict(settings.mClientInstanceDict),
      mSimulateNetworkDelay(settings.mSimulateNetworkDelay),
      mReconnectFromTurnRecord(settings.mReconnectFromTurnRecord) {
    for (const auto& [playerID, client] : mClientInstanceDict) {
        if (!client) {
            throw std::invalid_argument("Client instance of player " + playerID + " is null");
        }
        if (!mClientToPlayerMap.emplace(client->GetID(), playerID).second) {
            throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                        client->GetID());
        }
    }
    // Each client's to-server list wakes this server's loop when actions are queued on it.
    for (const auto& [playerID, client] : mClientInstanceDict) {
        if (EngineActionQueueManager* queues = client->GetActionManager()) {
            queues->SetServerWorkSignal(mASTimeRegulator.GetWorkSignal());
        }
    }
    // The shared card and result utilities find hold, reveal and location skills through this
    // dictionary, so it is filled with the server's own skill objects before any match is set up.
    AIServer::ASSkills::ASSkillFactory::InitASSkillDictionary(this);
}

bool ASInstance::ReceiveClientAction(const std::string& fromID, const nlohmann::ordered_json& action,
                                     const std::string& toID) {
    AIServerManagerBase* manager = GetAIServerManager();
    if (manager == nullptr) {
        return false;
    }
    manager->RecieveAction(fromID, action, toID);
    return true;
}

ASInstance::~ASInstance() {
    // The manager's thread must be joined before the members it uses go away.
    if (mAIServerManager) {
        mAIServerManager->StopThreadQuietly();
    }
}

void ASInstance::Destory() {
    if (mAIServerManager) {
        mAIServerManager->Abort();
    }
}

const std::string& ASInstance::GetClientPlayerID(const std::string& clientID) const {
    auto found = mClientToPlayerMap.find(clientID);
    if (found == mClientToPlayerMap.end()) {
        throw std::out_of_range("The given key '" + clientID + "' was not present in the dictionary.");
    }
    return found->second;
}

std::shared_ptr<IGameplayInstance> ASInstance::GetClientByPlayerID(const std::string& playerID) const {
    for (const auto& [key, client] : mClientInstanceDict) {
        if (key == playerID) {
            return client;
        }
    }
    throw std::out_of_range("The given key '" + playerID + "' was not present in the dictionary.");
}

void ASInstance::PostInit(std::unique_ptr<AIServerManagerBase> manager) {
    mAIServerManager = std::move(manager);
}

std::shared_ptr<ASInstance> InstanceManager::CreateASInstance(const std::string& id,
                                                              const ASInstanceSettings& settings) {
    return Create<ASInstance>(Registry::AS, id, settings);
}

} // namespace GameplayEngine
