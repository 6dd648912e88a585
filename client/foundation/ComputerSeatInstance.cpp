/*
 * Ties one engine AI instance to the lifetime of a seat object: Create clears the player's ID in
 * the engine's registry and has the instance made, and the destructor takes it out again. In
 * between, Queue and MatchHasBegun work on that same instance through the seat's shared pointer.
 */
#include "client/foundation/ComputerSeatInstance.h"

#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"

namespace PalaceClient {

using GameplayEngine::InstanceManager;

std::unique_ptr<ComputerSeatInstance> ComputerSeatInstance::Create(const std::string& playerID,
                                                                   std::optional<int32_t> gameSpeed) {
    DeleteRegistered(playerID);
    // The argument of value_or is evaluated even when a speed was given, so the setting is read
    // either way and merely ignored.
    const int32_t speed = gameSpeed.value_or(GameplayEngine::SettingsReader::GetInt("REPLAY_SPEED", 1));
    const GameplayEngine::InstanceSettings settings(speed,
                                                    GameplayEngine::InstanceSettings::LoggerType::FULL_LOG);
    auto instance = InstanceManager::CreateAIInstance(playerID, settings,
                                                      GameplayEngine::GameplayManagerKind::CLASSIC, nullptr);
    if (!instance)
        return nullptr;
    // The constructor is private and std::make_unique cannot reach it, hence the plain new.
    return std::unique_ptr<ComputerSeatInstance>(new ComputerSeatInstance(playerID, std::move(instance)));
}

void ComputerSeatInstance::DeleteRegistered(const std::string& playerID) {
    if (InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, playerID))
        InstanceManager::DeleteGPInstance(playerID);
}

ComputerSeatInstance::ComputerSeatInstance(std::string playerID,
                                           std::shared_ptr<GameplayEngine::AIInstance> instance)
    : mPlayerID(std::move(playerID)), mInstance(std::move(instance)) {}

ComputerSeatInstance::~ComputerSeatInstance() {
    // Only the instance this seat made: another one registered under the ID since is not ours to end.
    if (InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, mPlayerID).get() ==
        static_cast<GameplayEngine::IGameplayInstance*>(mInstance.get()))
        InstanceManager::DeleteGPInstance(mPlayerID);
}

GameplayEngine::EngineActionQueueManager& ComputerSeatInstance::Queue() const {
    return *mInstance->GetActionManager();
}

bool ComputerSeatInstance::MatchHasBegun() const {
    // A manager of another kind, or none, gives null here and counts as a match that has not
    // begun.
    auto* manager = dynamic_cast<GameplayEngine::ClassicGameplayManager*>(mInstance->GetGameplayManager());
    if (manager == nullptr)
        return false;
    // The guard must stand before the state name is read, and it lasts until the comparison is
    // done.
    GameplayEngine::EngineStateGuard guard(mInstance.get());
    return manager->GetCurrentStateName() != "InActive";
}

} // namespace PalaceClient
