#include "engine/turns/AISupportThread.h"

#include <atomic>
#include <utility>
#include <vector>

#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"

namespace GameplayEngine {

namespace {

// A bounded wait for a lock, made of plain try_lock calls (the timed lock of the standard library is not
// understood by the thread sanitizer, which would report every such unlock).
bool TryLockFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

struct AISupportThread::State {
    State(IGameplayInstance* instance, std::string name) : mInstance(instance), mName(std::move(name)) {}

    void MarkFinished() {
        {
            std::lock_guard<std::mutex> guard(mFinishLock);
            mFinished.store(true);
        }
        mFinishCondition.notify_all();
    }

    // Requests stop on the thread, under the step lock (which guards mStopSource as well). A step that
    // holds the lock for longer than it may is a step waiting for something, which steps must not do; the
    // stop is requested without the lock then, rather than waiting with the caller's locks held.
    void Cancel() {
        std::unique_lock<std::mutex> guard(mStepLock, std::defer_lock);
        if (!TryLockFor(guard, AISupportThread::STEP_WAIT)) {
            QVLogger::ThreadError(
                "A computer-support step held its lock past a stop request; a step must not "
                "wait (engine state is read through RunEngineStep)");
        }
        mStopSource.request_stop();
    }

    bool WaitForFinish(std::chrono::milliseconds grace) {
        std::unique_lock<std::mutex> guard(mFinishLock);
        return mFinishCondition.wait_until(guard, std::chrono::steady_clock::now() + grace,
                                           [this] { return mFinished.load(); });
    }

    // Waits until the body has ended; only after a stop request, which ends every wait the body can be in.
    void WaitUntilFinished() {
        std::unique_lock<std::mutex> guard(mFinishLock);
        mFinishCondition.wait(guard, [this] { return mFinished.load(); });
    }

    IGameplayInstance* const mInstance;
    const std::string mName;
    // Held by every step with an outside effect and by Cancel.
    std::mutex mStepLock;
    std::stop_source mStopSource{std::nostopstate};
    std::atomic<bool> mFinished{false};
    std::atomic<int32_t> mManagedThreadID{0};
    std::mutex mFinishLock;
    std::condition_variable mFinishCondition;
};

namespace {

thread_local AISupportThread::State* tCurrentState = nullptr;

struct StoppedThread {
    std::jthread mThread;
    std::shared_ptr<AISupportThread::State> mState;
};

struct StoppedThreadList {
    std::mutex mLock;
    std::vector<StoppedThread> mEntries;
};

StoppedThreadList& StoppedThreads() {
    static StoppedThreadList list;
    return list;
}

// Every support thread that has been started and not yet destroyed, for StopThreadsOf.
struct LiveThreadList {
    std::mutex mLock;
    std::vector<std::weak_ptr<AISupportThread::State>> mEntries;
};

LiveThreadList& LiveThreads() {
    static LiveThreadList list;
    return list;
}

void AddLive(const std::shared_ptr<AISupportThread::State>& state) {
    LiveThreadList& list = LiveThreads();
    std::lock_guard<std::mutex> guard(list.mLock);
    std::erase_if(list.mEntries,
                  [](const std::weak_ptr<AISupportThread::State>& entry) { return entry.expired(); });
    list.mEntries.push_back(state);
}

void HandOver(std::jthread thread, std::shared_ptr<AISupportThread::State> state) {
    StoppedThreadList& list = StoppedThreads();
    std::lock_guard<std::mutex> guard(list.mLock);
    list.mEntries.push_back(StoppedThread{std::move(thread), std::move(state)});
}

// While an instance is torn down its engine thread has stopped, so nothing holds its engine-state mutex
// for long and a stopped support thread can be waited for. An instance without a match manager has no
// engine thread at all.
bool IsTearingDown(IGameplayInstance* instance) {
    if (instance == nullptr) {
        return true;
    }
    GameplayManagerBase* manager = instance->GetGameplayManager();
    return manager == nullptr || manager->IsShutDown();
}

// Whether the calling thread holds the instance's engine-state mutex: a run stopped now may be waiting
// for it, so the caller must not wait for the run.
bool CallerHoldsEngineState(IGameplayInstance* instance) {
    EngineStateLock* lock = instance != nullptr ? instance->GetEngineStateLock() : nullptr;
    return lock != nullptr && lock->HeldByCallingThread();
}

} // namespace

AISupportThread::AISupportThread(const std::string& name, IGameplayInstance* instance, Body body)
    : mName(name), mState(std::make_shared<State>(instance, name)) {
    SweepStoppedThreads();
    std::shared_ptr<State> state = mState;
    mThread = QVThread::ThreadSafeCreate(
        [state, body = std::move(body)]() mutable {
            tCurrentState = state.get();
            // Runs however the body ends. The body's captures go first, on this thread, so that the
            // thread has released everything it held before it counts as finished.
            struct Finisher {
                std::shared_ptr<State>& mState;
                Body& mBody;
                ~Finisher() {
                    mBody = nullptr;
                    tCurrentState = nullptr;
                    mState->MarkFinished();
                }
            } finisher{state, body};
            RunStep([&state] {
                const int32_t threadID = QVThread::GetManagedThreadID();
                state->mManagedThreadID.store(threadID);
                if (state->mInstance != nullptr) {
                    InstanceManager::AddThreadInstance(threadID, state->mInstance);
                }
            });
            if (body) {
                body();
            }
        },
        name);
    {
        std::lock_guard<std::mutex> guard(mState->mStepLock);
        mState->mStopSource = mThread.get_stop_source();
    }
    AddLive(mState);
}

AISupportThread::~AISupportThread() {
    if (!mThread.joinable()) {
        return;
    }
    if (mThread.get_id() == std::this_thread::get_id()) {
        // The thread's own body dropped the last reference to what owns this object: it cannot wait for
        // itself, so another thread joins it later.
        mThread.request_stop();
        HandOver(std::move(mThread), mState);
        return;
    }
    if (mState->mFinished.load()) {
        mThread.join();
        SweepStoppedThreads();
        return;
    }
    Cancel();
    if (IsTearingDown(mState->mInstance) && !CallerHoldsEngineState(mState->mInstance)) {
        mThread.join();
    } else {
        HandOver(std::move(mThread), mState);
    }
    SweepStoppedThreads();
}

bool AISupportThread::IsAlive() const {
    return !mState->mFinished.load();
}

bool AISupportThread::IsCallingThread() const {
    return mThread.get_id() == std::this_thread::get_id();
}

bool AISupportThread::IsCancelled() const {
    return mThread.get_stop_token().stop_requested();
}

bool AISupportThread::WaitForFinish(std::chrono::milliseconds grace) const {
    return mState->WaitForFinish(grace);
}

void AISupportThread::Cancel() {
    mState->Cancel();
}

int32_t AISupportThread::GetManagedThreadID() const {
    return mState->mManagedThreadID.load();
}

void AISupportThread::RemoveThreadMapping() const {
    const int32_t threadID = GetManagedThreadID();
    if (threadID != 0) {
        InstanceManager::RemoveThreadInstance(threadID, true);
    }
}

void AISupportThread::RunStep(const std::function<void()>& step) {
    State* state = tCurrentState;
    if (state == nullptr) {
        step();
        return;
    }
    std::lock_guard<std::mutex> guard(state->mStepLock);
    QVThread::ThrowIfStopRequested();
    step();
}

void AISupportThread::RunEngineStep(EngineStateLock* engineState, const std::function<void()>& step) {
    EngineStateGuard engineLock(engineState);
    RunStep(step);
}

void AISupportThread::RunEngineStep(IGameplayInstance* instance, const std::function<void()>& step) {
    RunEngineStep(instance != nullptr ? instance->GetEngineStateLock() : nullptr, step);
}

void AISupportThread::ThrowIfCancelled() {
    if (tCurrentState != nullptr) {
        QVThread::ThrowIfStopRequested();
    }
}

std::string AISupportThread::CurrentThreadName() {
    return tCurrentState != nullptr ? tCurrentState->mName : std::string();
}

bool AISupportThread::IsSupportThread() {
    return tCurrentState != nullptr;
}

void AISupportThread::StopThreadsOf(IGameplayInstance* instance) {
    std::vector<std::shared_ptr<State>> running;
    {
        LiveThreadList& list = LiveThreads();
        std::lock_guard<std::mutex> guard(list.mLock);
        for (const std::weak_ptr<State>& entry : list.mEntries) {
            std::shared_ptr<State> state = entry.lock();
            if (state != nullptr && state->mInstance == instance && !state->mFinished.load() &&
                state.get() != tCurrentState) {
                running.push_back(std::move(state));
            }
        }
    }
    for (const std::shared_ptr<State>& state : running) {
        state->Cancel();
    }
    if (CallerHoldsEngineState(instance)) {
        if (!running.empty()) {
            QVLogger::ThreadError("Computer-support threads were stopped by a thread that holds the "
                                  "instance's engine-state lock; they end on their own and are joined later");
        }
        return;
    }
    for (const std::shared_ptr<State>& state : running) {
        state->WaitUntilFinished();
    }
    SweepStoppedThreads();
}

void AISupportThread::SweepStoppedThreads() {
    std::vector<StoppedThread> ended;
    {
        StoppedThreadList& list = StoppedThreads();
        std::lock_guard<std::mutex> guard(list.mLock);
        for (auto it = list.mEntries.begin(); it != list.mEntries.end();) {
            if (it->mState->mFinished.load() && it->mThread.get_id() != std::this_thread::get_id()) {
                ended.push_back(std::move(*it));
                it = list.mEntries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the list's lock: a joined thread may itself still hand a thread over on its way out.
    for (StoppedThread& entry : ended) {
        entry.mThread.join();
    }
}

void AISupportThread::JoinStoppedThreads() {
    for (;;) {
        std::vector<StoppedThread> taken;
        {
            StoppedThreadList& list = StoppedThreads();
            std::lock_guard<std::mutex> guard(list.mLock);
            for (auto it = list.mEntries.begin(); it != list.mEntries.end();) {
                if (it->mThread.get_id() != std::this_thread::get_id()) {
                    taken.push_back(std::move(*it));
                    it = list.mEntries.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (taken.empty()) {
            return;
        }
        for (StoppedThread& entry : taken) {
            entry.mThread.request_stop();
            entry.mThread.join();
        }
    }
}

size_t AISupportThread::StoppedThreadCount() {
    StoppedThreadList& list = StoppedThreads();
    std::lock_guard<std::mutex> guard(list.mLock);
    return list.mEntries.size();
}

} // namespace GameplayEngine
