/*
 * Keeps one process-wide map from thread ID to instance, created on first use. Each operation on
 * it first checks the flag that the map's destructor clears, then holds the map's mutex until it
 * returns. Current is Lookup with the calling thread's own ID.
 */
#include "engine/foundation/ThreadLogChannel.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

namespace {

// Cleared when the map is torn down at exit: a log line written by a later static destructor then
// finds no map instead of a destroyed one.
std::atomic<bool> gMapAlive{true};

struct ChannelMap {
    std::mutex mLock;
    std::unordered_map<int32_t, IGameplayInstance*> mThreads;
    ~ChannelMap() { gMapAlive.store(false); }
};

ChannelMap& Channels() {
    static ChannelMap map;
    return map;
}

} // namespace

void ThreadLogChannel::Map(int32_t threadID, IGameplayInstance* instance) {
    if (!gMapAlive.load()) {
        return;
    }
    ChannelMap& map = Channels();
    std::lock_guard<std::mutex> guard(map.mLock);
    // Mapping a thread again replaces its instance; the earlier one is not remembered, so Unmap
    // does not bring it back.
    map.mThreads[threadID] = instance;
}

bool ThreadLogChannel::Unmap(int32_t threadID) {
    if (!gMapAlive.load()) {
        return false;
    }
    ChannelMap& map = Channels();
    std::lock_guard<std::mutex> guard(map.mLock);
    return map.mThreads.erase(threadID) > 0;
}

IGameplayInstance* ThreadLogChannel::Lookup(int32_t threadID) {
    if (!gMapAlive.load()) {
        return nullptr;
    }
    ChannelMap& map = Channels();
    std::lock_guard<std::mutex> guard(map.mLock);
    auto found = map.mThreads.find(threadID);
    // The map does not own the instance and the lock ends here, so the caller must know that the
    // instance stays alive while it uses the pointer.
    return found != map.mThreads.end() ? found->second : nullptr;
}

IGameplayInstance* ThreadLogChannel::Current() {
    return Lookup(QVThread::GetManagedThreadID());
}

void ThreadLogChannel::ForgetInstance(const IGameplayInstance* instance) {
    if (!gMapAlive.load()) {
        return;
    }
    ChannelMap& map = Channels();
    std::lock_guard<std::mutex> guard(map.mLock);
    for (auto it = map.mThreads.begin(); it != map.mThreads.end();) {
        if (it->second == instance) {
            // erase returns the next entry, so the iterator is advanced by hand only when nothing
            // was removed.
            it = map.mThreads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace GameplayEngine
