#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/InstanceSettings.h"

namespace GameplayEngine {

class HumanGameplayInstance;
class AIInstance;
class ASInstance;
class ASInstanceSettings;

// The rule set of the match manager that a computer instance gets: the same as its main
// instance's, or Classic for a stand-alone computer player.
enum class GameplayManagerKind { CLASSIC, VS };

// The process-wide registry of instances: gameplay instances by ID, local-server instances by ID,
// and the map from a thread's managed ID to the instance the thread works for (the thread-routed
// log lines use it).
//
// Instances are held by std::shared_ptr: the registry holds one reference, and a scene, runner or
// thread that uses an instance holds its own, so deleting an instance from the registry never
// frees an object still in use. The thread map does not own: it holds plain pointers, and every
// entry that points at an instance is dropped when that instance is deleted.
//
// Locks: the registry lock (re-entrant) serialises every creation and the removal of instances
// from the registry, and is held while an instance is constructed, so instances are never created
// on an engine thread. An instance is torn down after it has left the registry, with the lock
// released: a teardown waits for the instance's threads, and one of them (a computer player's
// look-ahead) may be waiting for the lock itself. The thread-map lock is taken after the registry
// lock, never the other way round.
class InstanceManager {
public:
    enum class Registry { GAMEPLAY, AS };

    // The named creators are defined next to the instance classes they build (the gameplay
    // instances' and the local game server's sources), each as a call of Create below.
    static std::shared_ptr<HumanGameplayInstance> CreateClassicGPInstance(const std::string& id,
                                                                          const InstanceSettings& settings);
    static std::shared_ptr<HumanGameplayInstance> CreateVSGameInstance(const std::string& id,
                                                                       const InstanceSettings& settings);
    // Registers the computer instance, then starts it outside the registry lock.
    static std::shared_ptr<AIInstance> CreateAIInstance(const std::string& id,
                                                        const InstanceSettings& settings,
                                                        GameplayManagerKind managerKind,
                                                        std::shared_ptr<HumanGameplayInstance> mainInstance);
    static std::shared_ptr<ASInstance> CreateASInstance(const std::string& id,
                                                        const ASInstanceSettings& settings);

    // The generic creation: under the registry lock, refuses an ID the registry already holds
    // (QVException "Instance ID: {0} has already been added! Check your flow!"), constructs
    // T(id, args...), adds it under the ID and maps the calling thread to it. An exception from
    // the constructor leaves the registry unchanged.
    template <class T, class... Args>
    static std::shared_ptr<T> Create(Registry registry, const std::string& id, Args&&... args) {
        std::shared_ptr<T> created;
        CreateImpl(registry, id, [&]() -> std::shared_ptr<IGameplayInstance> {
            created = std::make_shared<T>(id, std::forward<Args>(args)...);
            return created;
        });
        return created;
    }

    // Deletes one instance (dropped from the registry, then Destory outside the registry lock) or,
    // without an ID, all of them in registration order; then removes the calling thread's entry
    // from the thread map.
    static void DeleteGPInstance(const std::optional<std::string>& id = std::nullopt);
    static void DeleteASInstance(const std::optional<std::string>& id = std::nullopt);

    // Looks an instance up: without an ID the first one registered, with an ID that one. An ID
    // the registry does not hold (or an empty registry) raises QVException
    // "Invalid GameplayInstance ID: " + the ID.
    static std::shared_ptr<IGameplayInstance> GetImpl(Registry registry,
                                                      const std::optional<std::string>& id);
    static std::shared_ptr<IGameplayInstance>
    GetGPInstance(const std::optional<std::string>& id = std::nullopt) {
        return GetImpl(Registry::GAMEPLAY, id);
    }
    static std::shared_ptr<IGameplayInstance>
    GetASInstance(const std::optional<std::string>& id = std::nullopt) {
        return GetImpl(Registry::AS, id);
    }
    // Null when the registry does not hold the ID; never raises.
    static std::shared_ptr<IGameplayInstance> FindInstance(Registry registry, const std::string& id);
    static size_t InstanceCount(Registry registry);

    // The thread map.
    static void AddThreadInstance(int32_t threadID, IGameplayInstance* instance);
    static void RemoveThreadInstance(int32_t threadID, bool silent);
    static IGameplayInstance* GetThreadInstance(int32_t threadID);

private:
    static void CreateImpl(Registry registry, const std::string& id,
                           const std::function<std::shared_ptr<IGameplayInstance>()>& construct);
    static void DeleteImpl(Registry registry, const std::optional<std::string>& id);
};

} // namespace GameplayEngine
