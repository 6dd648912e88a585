#include "engine/match/InstanceManager.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/ThreadLogChannel.h"

namespace GameplayEngine {

namespace {

// Instances in the order they were registered: deletion of all of them and the lookup of "the
// first" follow that order, so runs are reproducible. Registries hold a handful of instances.
using InstanceList = std::vector<std::pair<std::string, std::shared_ptr<IGameplayInstance>>>;

// Cleared when the registries are torn down at exit: a log line written by a later static
// destructor then finds no thread map instead of a destroyed one.
std::atomic<bool> gRegistryAlive{true};

struct RegistryState {
    // Re-entrant: an instance's constructor or Destory may look another instance up.
    std::recursive_mutex sInstanceDictLock;
    InstanceList sGameplayInstanceDict;
    InstanceList sASInstanceDict;

    ~RegistryState() { gRegistryAlive.store(false); }
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

InstanceList& ListOf(RegistryState& state, InstanceManager::Registry registry) {
    return registry == InstanceManager::Registry::GAMEPLAY ? state.sGameplayInstanceDict
                                                           : state.sASInstanceDict;
}

const char* ClassNameOf(InstanceManager::Registry registry) {
    return registry == InstanceManager::Registry::GAMEPLAY ? "GameplayInstance" : "ASInstance";
}

InstanceList::iterator FindIn(InstanceList& list, const std::string& id) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == id) {
            return it;
        }
    }
    return list.end();
}

// Drops every thread-map entry that points at a deleted instance, so no thread's log lines can
// reach it afterwards.
void ForgetThreadsOf(RegistryState&, const IGameplayInstance* instance) {
    ThreadLogChannel::ForgetInstance(instance);
}

} // namespace

void InstanceManager::CreateImpl(Registry registry, const std::string& id,
                                 const std::function<std::shared_ptr<IGameplayInstance>()>& construct) {
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.sInstanceDictLock);
    InstanceList& list = ListOf(state, registry);
    if (FindIn(list, id) != list.end()) {
        throw QVException(
            QVLogger::FormatText("Instance ID: {0} has already been added! Check your flow!", id));
    }
    std::shared_ptr<IGameplayInstance> instance = construct();
    if (!instance) {
        throw QVException(QVLogger::FormatText("Instance ID: {0} could not be created!", id));
    }
    // A constructor may have registered the same ID meanwhile (re-entrant lock); the first one stays.
    if (FindIn(list, id) != list.end()) {
        throw QVException(
            QVLogger::FormatText("Instance ID: {0} has already been added! Check your flow!", id));
    }
    list.emplace_back(id, instance);
    AddThreadInstance(QVThread::GetManagedThreadID(), instance.get());
}

void InstanceManager::DeleteImpl(Registry registry, const std::optional<std::string>& id) {
    RegistryState& state = State();
    // The instances leave the registry under the lock, but are torn down after it is released: a
    // teardown stops and waits for the instance's threads, and one of them (a computer player's
    // look-ahead) may itself be waiting for the lock to create or delete instances of its own. Their
    // destructors run after the lock is released too; Destory has already stopped their threads.
    InstanceList deleted;
    {
        std::lock_guard<std::recursive_mutex> guard(state.sInstanceDictLock);
        InstanceList& list = ListOf(state, registry);
        if (id.has_value()) {
            auto it = FindIn(list, *id);
            if (it != list.end()) {
                deleted.push_back(*it);
                list.erase(it);
            } else {
                QVLogger::ThreadError(QVLogger::FormatText("Invalid {0} ID: {1}", ClassNameOf(registry), *id),
                                      QVLogger::DEFAULT_CHANNEL);
            }
        } else {
            deleted.swap(list);
        }
    }
    // Every instance is torn down even when an earlier one fails, so no engine thread is left
    // running; the first failure is raised afterwards.
    std::exception_ptr firstFailure;
    for (auto& entry : deleted) {
        try {
            entry.second->Destory();
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
        ForgetThreadsOf(state, entry.second.get());
    }
    if (!id.has_value()) {
        QVLogger::Info(QVLogger::FormatText("All {0} have been removed!", ClassNameOf(registry)),
                       QVLogger::DEFAULT_CHANNEL);
    }
    RemoveThreadInstance(QVThread::GetManagedThreadID(), true);
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

void InstanceManager::DeleteGPInstance(const std::optional<std::string>& id) {
    DeleteImpl(Registry::GAMEPLAY, id);
}

void InstanceManager::DeleteASInstance(const std::optional<std::string>& id) {
    DeleteImpl(Registry::AS, id);
}

std::shared_ptr<IGameplayInstance> InstanceManager::GetImpl(Registry registry,
                                                            const std::optional<std::string>& id) {
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.sInstanceDictLock);
    InstanceList& list = ListOf(state, registry);
    if (!id.has_value()) {
        if (!list.empty()) {
            return list.front().second;
        }
    } else {
        auto it = FindIn(list, *id);
        if (it != list.end()) {
            return it->second;
        }
    }
    throw QVException("Invalid GameplayInstance ID: " + id.value_or(std::string()));
}

std::shared_ptr<IGameplayInstance> InstanceManager::FindInstance(Registry registry, const std::string& id) {
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.sInstanceDictLock);
    InstanceList& list = ListOf(state, registry);
    auto it = FindIn(list, id);
    return it != list.end() ? it->second : nullptr;
}

size_t InstanceManager::InstanceCount(Registry registry) {
    RegistryState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.sInstanceDictLock);
    return ListOf(state, registry).size();
}

void InstanceManager::AddThreadInstance(int32_t threadID, IGameplayInstance* instance) {
    if (!gRegistryAlive.load()) {
        return;
    }
    ThreadLogChannel::Map(threadID, instance);
}

void InstanceManager::RemoveThreadInstance(int32_t threadID, bool silent) {
    if (!gRegistryAlive.load()) {
        return;
    }
    const bool removed = ThreadLogChannel::Unmap(threadID);
    // Logged after the map's lock is released: the log line itself asks the map for its channel.
    if (!removed && !silent) {
        QVLogger::Debug(QVLogger::FormatText("RemoveThreadInstance: Thread {0} doesn't exist.", threadID),
                        QVLogger::DEFAULT_CHANNEL);
    }
}

IGameplayInstance* InstanceManager::GetThreadInstance(int32_t threadID) {
    if (!gRegistryAlive.load()) {
        return nullptr;
    }
    return ThreadLogChannel::Lookup(threadID);
}

} // namespace GameplayEngine
