#pragma once

// A small world for the turn and phase machinery: an instance with a clock the test gates, a fake owner
// seat installed as the machinery's owner access, phases that write what happens to them into one trace,
// and a digest loop that plays the engine thread's part (each PlayerTurnProcessAction goes to the turn).

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/ITimeRegulator.h"
#include "engine/foundation/QVThread.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/TurnOwnerAccess.h"
#include "engine/turns/TurnPhaseBase.h"
#include "tests/support/FakeInstance.h"

namespace TurnTest {

using namespace GameplayEngine;

// Yields until the predicate holds; the bound only turns a hang into a failure.
inline bool Eventually(const std::function<bool()>& predicate,
                       std::chrono::milliseconds bound = std::chrono::milliseconds(20000)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// What happened, in order, across the phases, the turn and the seat. Written from the engine side and
// from support threads alike.
class Trace {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> guard(mLock);
        mEntries.push_back(entry);
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mEntries;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(mLock);
        mEntries.clear();
    }
    int Count(const std::string& entry) const {
        std::lock_guard<std::mutex> guard(mLock);
        int count = 0;
        for (const std::string& e : mEntries) {
            count += e == entry ? 1 : 0;
        }
        return count;
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mEntries;
};

// A clock whose tick moves only when the test says so. Sleeps really wait for the tick (and end at once
// on a stop request, as every engine wait does), so the test decides when a support thread wakes.
class GateClock : public ITimeRegulator {
public:
    void Reset() override { Advance(0); }
    void SleepTick(int64_t ticks) override {
        std::unique_lock<std::mutex> guard(mLock);
        mRequests.push_back(ticks);
        const int64_t until = mTick + ticks;
        ++mSleepers;
        mCondition.notify_all();
        struct Leave {
            GateClock& mClock;
            ~Leave() {
                --mClock.mSleepers;
                mClock.mCondition.notify_all();
            }
        } leave{*this};
        QVThread::Wait(mCondition, guard, [&] { return mTick >= until; });
    }
    void SleepRealTimeMS(int32_t) override {}
    void AddTick(float) override { Advance(1); }
    int64_t GetTick() const override {
        std::lock_guard<std::mutex> guard(mLock);
        return mTick;
    }

    void Advance(int64_t ticks) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mTick += ticks;
        }
        mCondition.notify_all();
    }
    // Waits until `count` sleeps have been asked for in all and one of them is being slept now.
    bool WaitForSleep(size_t count) {
        std::unique_lock<std::mutex> guard(mLock);
        return mCondition.wait_for(guard, std::chrono::seconds(20),
                                   [&] { return mRequests.size() >= count && mSleepers > 0; });
    }
    // Waits until no thread sleeps on the clock.
    bool WaitForNoSleeper() {
        std::unique_lock<std::mutex> guard(mLock);
        return mCondition.wait_for(guard, std::chrono::seconds(20), [&] { return mSleepers == 0; });
    }
    std::vector<int64_t> Requests() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mRequests;
    }

private:
    mutable std::mutex mLock;
    std::condition_variable_any mCondition;
    int64_t mTick = 0;
    int mSleepers = 0;
    std::vector<int64_t> mRequests;
};

// A FakeInstance whose clock is a GateClock.
class GatedInstance : public PalaceTest::FakeInstance {
public:
    explicit GatedInstance(bool isAI = false) : FakeInstance("TurnTestInstance", InstanceSettings(), isAI) {}
    ITimeRegulator* GetTimeRegulator() override { return &mGate; }
    GateClock& Gate() { return mGate; }

private:
    GateClock mGate;
};

// The owner seat as the machinery sees it. The machinery only hands the seat pointer back to the owner
// access, so the fake stands behind a pointer it never lets anyone dereference.
class FakeOwnerSeat : public TurnOwnerAccess {
public:
    FakeOwnerSeat(IGameplayInstance* instance, Trace& trace) : mInstance(instance), mTrace(trace) {}

    PlayerBase* Pointer() { return reinterpret_cast<PlayerBase*>(this); }

    std::string GetID(PlayerBase*) override { return mID; }
    // As the seat does: a PlayerTurnProcessAction for a later digestion pass of its own instance.
    void ReportEvent(PlayerBase*, TurnBindFunctions event, const TurnArgumentList& arguments) override {
        auto report = std::make_shared<Actions::PlayerTurnProcessAction>(mID, mInstance, event, arguments);
        report->NeedClientDigest();
    }
    // As the owner set does: the current turn's TurnAISupport.
    void RequestAISupport(PlayerBase*) override {
        mTrace.Add("Seat.TurnAISupport");
        if (PlayerTurnBase* turn = mTurn.load()) {
            turn->TurnAISupport();
        }
    }
    int32_t GetConnectionStatus(PlayerBase*) override { return mStatus.load(); }
    void SetConnectionStatus(PlayerBase*, int32_t status) override {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mStatusWrites.push_back(status);
        }
        mStatus.store(status);
    }
    bool IsTimerShown(PlayerBase*) override { return mTimerShown.load(); }
    void StopTimerWithInitiative(PlayerBase*) override {
        mTrace.Add("Seat.StopTimer");
        mTimerShown.store(false);
    }
    PlayerBase* GetMatchOwner(IGameplayInstance*) override { return Pointer(); }

    std::vector<int32_t> StatusWrites() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mStatusWrites;
    }

    std::string mID = "1001";
    std::atomic<int32_t> mStatus{TurnOwnerAccess::STATUS_CONNECTED};
    std::atomic<bool> mTimerShown{false};
    std::atomic<PlayerTurnBase*> mTurn{nullptr};

private:
    IGameplayInstance* mInstance;
    Trace& mTrace;
    mutable std::mutex mLock;
    std::vector<int32_t> mStatusWrites;
};

// A phase that follows a script and writes its life into the trace as "<label>.<what>".
class RecordingPhase : public TurnPhaseBase {
public:
    RecordingPhase(IGameplayInstance* instance, Trace& trace, std::string label, PhaseEventList events)
        : TurnPhaseBase(instance), mTrace(trace), mLabel(std::move(label)), mEvents(std::move(events)) {}

    PhaseEventList PhaseStart(PlayerBase* owner) override {
        mTrace.Add(mLabel + ".Start");
        if (mOnStart) {
            mOnStart(owner);
        }
        return mEvents;
    }
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase*, const TurnArgumentList& arguments) override {
        mTrace.Add(mLabel + ".End(" + TurnBindFunctionsName(event) + ")");
        // Kept as plain pointers: a None report carries this very phase, and keeping it shared would tie the
        // phase to itself.
        mEndArgumentPhases.clear();
        for (const std::any& argument : arguments) {
            mEndArgumentPhases.push_back(PhaseOfArgument(argument));
        }
        if (mOnEnd) {
            mOnEnd();
        }
        return mFollowUp;
    }
    void PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards) override {
        TurnPhaseBase::PhaseSuspended(owner, continuePrevPhaseAfterwards);
        mTrace.Add(mLabel + (continuePrevPhaseAfterwards ? ".SuspendedToContinue" : ".SuspendedToEnd"));
    }
    void PhaseUnSuspended(PlayerBase* owner) override {
        mTrace.Add(mLabel + ".Resumed");
        TurnPhaseBase::PhaseUnSuspended(owner);
    }

    const std::string& Label() const { return mLabel; }

    Trace& mTrace;
    std::string mLabel;
    PhaseEventList mEvents;
    TurnPhasePtr mFollowUp;
    std::function<void(PlayerBase*)> mOnStart;
    std::function<void()> mOnEnd;
    // The phases named by the arguments of the report that ended this phase (null for other arguments).
    std::vector<TurnPhaseBase*> mEndArgumentPhases;
};

// A phase that computer support can play; what the play does is up to the test.
class SupportedPhase : public RecordingPhase, public IAISupportPhase {
public:
    using RecordingPhase::RecordingPhase;

    void PhaseAISupport(PlayerBase* owner) override {
        mTrace.Add(mLabel + ".AISupport");
        mSupportRuns.fetch_add(1);
        mSupportThreadID.store(QVThread::GetManagedThreadID());
        if (mOnSupport) {
            mOnSupport(owner);
        }
    }
    void PhaseAISupportFallback(PlayerBase*) override { mTrace.Add(mLabel + ".AISupportFallback"); }

    // Exposes the rule for an empty computer decision.
    template <class Decision, class Act>
    bool Decide(PlayerBase* owner, const std::shared_ptr<Decision>& decision, Act&& act) {
        return PlayDecisionOrFallback(owner, decision, std::forward<Act>(act));
    }

    std::function<void(PlayerBase*)> mOnSupport;
    std::atomic<int> mSupportRuns{0};
    std::atomic<int32_t> mSupportThreadID{0};
};

// A turn with nothing of its own but a trace line at its end.
class RecordingTurn : public PlayerTurnBase {
public:
    RecordingTurn(PlayerBase* owner, IGameplayInstance* instance, Trace& trace)
        : PlayerTurnBase(owner, instance), mTrace(trace) {}
    void TurnEnd() override {
        mTrace.Add("Turn.End");
        PlayerTurnBase::TurnEnd();
    }

    Trace& mTrace;
};

// The test's stand-in for the engine thread: one instance, the fake seat installed, one current turn,
// and the digest loop.
class TurnWorld {
public:
    explicit TurnWorld(bool isAIInstance = false)
        : mInstance(isAIInstance), mSeat(std::make_shared<FakeOwnerSeat>(&mInstance, mTrace)) {
        mPreviousAccess = TurnOwnerAccess::Install(mSeat);
        NewTurn();
    }
    ~TurnWorld() {
        mSeat->mTurn.store(nullptr);
        mTurn.reset();
        AISupportThread::JoinStoppedThreads();
        TurnOwnerAccess::Install(mPreviousAccess);
    }
    TurnWorld(const TurnWorld&) = delete;
    TurnWorld& operator=(const TurnWorld&) = delete;

    void NewTurn() {
        mTurn = std::make_shared<RecordingTurn>(mSeat->Pointer(), &mInstance, mTrace);
        mSeat->mTurn.store(mTurn.get());
    }

    std::shared_ptr<RecordingPhase> Phase(const std::string& label, PhaseEventList events) {
        return std::make_shared<RecordingPhase>(&mInstance, mTrace, label, std::move(events));
    }
    std::shared_ptr<SupportedPhase> Supported(const std::string& label, PhaseEventList events) {
        return std::make_shared<SupportedPhase>(&mInstance, mTrace, label, std::move(events));
    }

    // A component reports an event to the owner seat (deferred).
    void Report(TurnBindFunctions event, TurnArgumentList arguments = {}) {
        mSeat->ReportEvent(mSeat->Pointer(), event, arguments);
    }

    // One digestion pass over what is queued now; reports made while it runs wait for the next pass.
    // Returns how many actions were digested.
    size_t DigestPass() {
        Actions::EngineActionList actions = mInstance.TakeClientActions();
        for (const Actions::EngineActionPtr& action : actions) {
            if (auto report = std::dynamic_pointer_cast<Actions::PlayerTurnProcessAction>(action)) {
                mTurn->TurnProcess(report->mTurnBindFunction, report->mArgumentList);
            } else {
                mDigested.push_back(action);
            }
        }
        return actions.size();
    }
    // Passes until nothing is queued any more.
    void DigestAll() {
        while (DigestPass() != 0) {
        }
    }

    // The class names of the actions digested so far that are not turn reports.
    std::vector<std::string> DigestedClasses() const {
        std::vector<std::string> names;
        for (const Actions::EngineActionPtr& action : mDigested) {
            names.push_back(action->GetClassName());
        }
        return names;
    }
    int DigestedCount(const std::string& className) const {
        int count = 0;
        for (const Actions::EngineActionPtr& action : mDigested) {
            count += action->GetClassName() == className ? 1 : 0;
        }
        return count;
    }

    GatedInstance mInstance;
    Trace mTrace;
    std::shared_ptr<FakeOwnerSeat> mSeat;
    std::shared_ptr<RecordingTurn> mTurn;
    Actions::EngineActionList mDigested;

private:
    std::shared_ptr<TurnOwnerAccess> mPreviousAccess;
};

} // namespace TurnTest
