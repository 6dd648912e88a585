#pragma once

#include <cstdint>

namespace GameplayEngine {

class IGameplayInstance;

// Which gameplay instance a thread works for, by managed thread ID (QVThread::GetManagedThreadID): a
// thread's log lines go to that instance's log (its channel), and instance look-ups made on the thread
// find it. The instance registry keeps it (InstanceManager maps and unmaps threads, and forgets every
// thread of an instance it deletes); the logger only reads it, so the foundation needs nothing above it.
//
// Any thread. After the process's statics are torn down every call is a no-op that finds nothing.
class ThreadLogChannel {
public:
    static void Map(int32_t threadID, IGameplayInstance* instance);
    // True when the thread was mapped.
    static bool Unmap(int32_t threadID);
    static IGameplayInstance* Lookup(int32_t threadID);
    // The calling thread's instance, or none.
    static IGameplayInstance* Current();
    // Unmaps every thread that works for the instance.
    static void ForgetInstance(const IGameplayInstance* instance);
};

} // namespace GameplayEngine
