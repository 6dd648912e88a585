#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/match/TBCommand.h"
#include "engine/match/TBCommandPacing.h"

namespace GameplayEngine {

class IGameplayInstance;

// The runner of the test-bed command list: one thread, "TBMessageDigest", that plays the commands into
// the human instance of a test or a replay with the recorded pacing, and ends the run when the list is
// done. At most one runner exists in the process.
//
// The runner holds the instance by a shared pointer for its whole run, so ending a match elsewhere never
// frees an instance the runner is still using. A stop request reaches it at any point of a command,
// including inside a wait, since every wait it makes ends on a stop request.
class TBFakeMessageDigest {
public:
    // Starts the runner on the instance with the current test-bed list, played as a test-bed script or
    // as a recorded replay (see PlayCommandList). A runner that is still alive raises QVException "Try
    // to start another TBFakeMessageDigest thread while the previous is still running!"; a runner that
    // has finished but was not waited for is joined first.
    static void Start(std::shared_ptr<IGameplayInstance> instance,
                      CommandListKind kind = CommandListKind::TestBed);
    // Blocks until the runner ends. With no runner: QVException "TBFakeMessageDigest mThread is not
    // running!".
    static void WaitForComplete();
    // Stops the runner when it is alive, forgets it, and ends the run (TBEnd) on the calling thread.
    static void Quit();
    // Whether a runner thread exists and has not finished its body.
    static bool IsRunning();

    // Ticks to sleep before the command at position k of the list: 15 (the script interval) for the first
    // command, for a command without timestamp and after one without; else the timestamps' difference,
    // where 0 or less means no sleep.
    static int64_t GetSleepInterval(const TBCommandList& list, std::size_t k);

    static void TBStart();
    // Logs "TestBed End", pauses on the calling thread, then ends the match (TBFlowManager::End(true)).
    static void TBEnd();

    // The failure that ended the last run, or "" when it ended normally (or is still running).
    static std::string GetLastFailure();

    // The pauses of the end of a run: after the last command (4000 ms) and before the teardown of TBEnd
    // (1000 ms). Tools and tests that run many matches shorten them.
    static void SetEndPauses(int32_t afterLastCommandMS, int32_t beforeTeardownMS);
    static int32_t GetAfterLastCommandPauseMS();
    static int32_t GetBeforeTeardownPauseMS();

private:
    static void Body(const std::shared_ptr<IGameplayInstance>& instance,
                     const std::shared_ptr<const TBCommandList>& list, CommandListKind kind);
};

} // namespace GameplayEngine
