#include "engine/turns/TurnPhaseBase.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/TurnActions.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/MessageReader.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/UICommands.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/TurnOwnerAccess.h"

#if __has_include("engine/match/TipMessageCollection.h")
#include "engine/match/TipMessageCollection.h"
#define PALACE_PHASES_HAVE_TIPS 1
#else
#define PALACE_PHASES_HAVE_TIPS 0
#endif

#if __has_include("engine/match/StoryJsonParser.h")
#include "engine/match/StoryJsonParser.h"
#define PALACE_PHASES_HAVE_STORY_PARSER 1
#else
#define PALACE_PHASES_HAVE_STORY_PARSER 0
#endif

namespace GameplayEngine {

REGISTER_TURN_PHASE_BASE(TurnPhaseBase)

namespace {

// Whether a story script takes the phase over at its start; it then plays the phase itself.
bool RunStoryAutoPhaseActions(IGameplayInstance* instance, const std::string& phaseClassName) {
#if PALACE_PHASES_HAVE_STORY_PARSER
    if (StoryJsonParser* parser = instance->GetStoryJsonParser()) {
        return parser->RunAutoPhaseActions(phaseClassName);
    }
#else
    (void)instance;
    (void)phaseClassName;
#endif
    return false;
}

// Whether a story script is running its actions (or has some queued); the request is then kept by the
// script's worker, which makes it again once the script goes idle.
bool StoryDefersSupport(IGameplayInstance* instance, std::function<void()> request) {
#if PALACE_PHASES_HAVE_STORY_PARSER
    if (StoryJsonParser* parser = instance->GetStoryJsonParser()) {
        return parser->DeferWhileBusy(std::move(request));
    }
#else
    (void)instance;
    (void)request;
#endif
    return false;
}

void CleanPhaseTips(IGameplayInstance* instance) {
#if PALACE_PHASES_HAVE_TIPS
    if (TipMessageCollection* tips = instance->GetTipMessageCollection()) {
        tips->Clean(MessageType::PHASE);
    }
#else
    (void)instance;
#endif
}

} // namespace

TurnPhaseBase::TurnPhaseBase(IGameplayInstance* instance) : GameBaseObject(instance) {}

TurnPhaseBase::~TurnPhaseBase() {
    ResetAISupportThread();
}

std::string TurnPhaseBase::GetClassName() const {
    return ClassNameOf(*this);
}

std::string TurnPhaseBase::PhaseStateName(PhaseState state) {
    switch (state) {
    case PhaseState::Normal:
        return "Normal";
    case PhaseState::SuspendedToEnd:
        return "SuspendedToEnd";
    case PhaseState::SuspendedToContinue:
        return "SuspendedToContinue";
    }
    return std::to_string(static_cast<int32_t>(state));
}

// ---- the phase's own start and end ----

std::shared_ptr<TurnPhaseBase> TurnPhaseBase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                                       const TurnArgumentList& arguments) {
    (void)event;
    (void)owner;
    (void)arguments;
    return nullptr;
}

void TurnPhaseBase::PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards) {
    (void)owner;
    mPhaseState.store(continuePrevPhaseAfterwards ? PhaseState::SuspendedToContinue
                                                  : PhaseState::SuspendedToEnd);
    ResetAISupportThread();
    GELogger()->Debug("PhaseSuspended {0}, {1}", GetClassName(), PhaseStateName(mPhaseState.load()));
}

void TurnPhaseBase::PhaseUnSuspended(PlayerBase* owner) {
    if (mIsAISupportThreadForceReset.load()) {
        TurnOwnerAccess::Get()->RequestAISupport(owner);
    }
    mPhaseState.store(PhaseState::Normal);
}

std::shared_ptr<Cards::PhaseBasedSkillCondition> TurnPhaseBase::GetSkillCondition() {
    return std::make_shared<Cards::PhaseBasedSkillCondition>(this);
}

// ---- the wraps ----

PhaseEventList TurnPhaseBase::PhaseStartWrap(PlayerBase* owner) {
    if (TurnOwnerAccess::Get()->IsTimerShown(owner)) {
        TurnOwnerAccess::Get()->StopTimerWithInitiative(owner);
    }

    auto startAction = std::make_shared<Actions::PhaseStartAction>(mBaseGame);
    startAction->Init(GetClassName());
    startAction->NeedServerBroadcast();
    startAction->NeedClientDigest();

    PhaseEventList events = PhaseStart(owner);

    if (RunStoryAutoPhaseActions(mBaseGame, GetClassName())) {
        // A story script plays this phase; computer support stays out of its way.
        return events;
    }
    if (mPhaseState.load() != PhaseState::Normal) {
        // The phase inserted another phase during its own start and is suspended; it is supported, if at
        // all, when the turn comes back to it.
        return events;
    }
    if (TurnOwnerAccess::Get()->GetConnectionStatus(owner) == TurnOwnerAccess::STATUS_AI_SUPPORT ||
        mBaseGame->IsAIInstance()) {
        TurnOwnerAccess::Get()->RequestAISupport(owner);
    }
    return events;
}

std::shared_ptr<TurnPhaseBase> TurnPhaseBase::PhaseEndWrap(TurnBindFunctions event, PlayerBase* owner,
                                                           const TurnArgumentList& arguments) {
    // Marked first, so that nothing the end sets off can start computer support for a finished phase.
    mIsPhaseEnded.store(true);
    ResetAISupportThread();
    CleanPhaseTips(mBaseGame);

    auto endAction = std::make_shared<Actions::PhaseEndAction>(mBaseGame);
    endAction->Init(GetClassName());
    endAction->NeedServerBroadcast();
    endAction->NeedClientDigest();

    return PhaseEnd(event, owner, arguments);
}

// ---- computer support ----

void TurnPhaseBase::PhaseAISupportWrap(PlayerBase* owner, bool isSingleThread) {
    if (!mBaseGame->IsAIInstance()) {
        const UICommands* commands = mBaseGame->GetUICommands();
        if (commands != nullptr && commands->AreOwnerMovesFromRecording()) {
            // A replay: the recording holds every decision the owner's support made, and plays them.
            // Support of its own would play other moves beside them.
            GELogger()->Debug("Phase {0}: the owner's moves come from the recording, no computer support",
                              GetClassName());
            return;
        }
    }
    // A script's last command may still be handing its actions over when the phase it leads to starts:
    // the request waits for the script instead of being lost, and is made again when it goes idle (on
    // the script's worker, under the engine-state mutex), unless the phase has ended by then.
    std::weak_ptr<TurnPhaseBase> weakSelf = weak_from_this();
    IGameplayInstance* const instance = mBaseGame;
    auto askAgain = [weakSelf, instance, owner, isSingleThread] {
        std::shared_ptr<TurnPhaseBase> phase = weakSelf.lock();
        if (!phase || phase->IsPhaseEnded() || phase->GetPhaseState() != PhaseState::Normal ||
            TurnOwnerAccess::Get()->GetMatchOwner(instance) == nullptr) {
            return;
        }
        phase->PhaseAISupportWrap(owner, isSingleThread);
    };
    if (StoryDefersSupport(mBaseGame, std::move(askAgain))) {
        GELogger()->Info("Phase {0} is already during StoryJsonParser AutoActions, ignore AISupport request",
                         GetClassName());
        return;
    }
    if (isSingleThread) {
        RunAISupport(owner);
        return;
    }
    if (mIsPhaseEnded.load()) {
        GELogger()->Debug("Phase {0} has ended, ignore AISupport request", GetClassName());
        return;
    }
    std::shared_ptr<TurnPhaseBase> self = weak_from_this().lock();
    if (!self) {
        // The thread holds its phase for as long as it runs, which needs the phase to be shared.
        QVException::ASSERT(false, "Phase {0} is not held by a shared pointer, ignore AISupport request",
                            GetClassName());
        return;
    }
    std::lock_guard<std::mutex> guard(mAISupportThreadLock);
    if (mAISupportThread) {
        // Alive or finished: a phase is supported at most once until its thread is reset.
        return;
    }
    mIsAISupportThreadForceReset.store(false);
    const std::string name = TurnOwnerAccess::Get()->GetID(owner) + "_" + GetClassName();
    mAISupportThread =
        std::make_unique<AISupportThread>(name, mBaseGame, [self, owner] { self->RunAISupport(owner); });
}

void TurnPhaseBase::RunAISupport(PlayerBase* owner) {
    AISupportThread::RunEngineStep(mBaseGame, [this, owner] {
        const int32_t status = TurnOwnerAccess::Get()->GetConnectionStatus(owner);
        mCachedOwnerStatus.store(status);
        if (status != TurnOwnerAccess::STATUS_AI_SUPPORT &&
            status != TurnOwnerAccess::STATUS_AI_TIMEOUT_SUPPORT) {
            TurnOwnerAccess::Get()->SetConnectionStatus(owner, TurnOwnerAccess::STATUS_AI_TIMEOUT_SUPPORT);
        }
    });
    GELogger()->Info("PhaseAISupport: " + GetClassName());
    QVThread::GameSleep(AI_SUPPORT_WAIT_BEFORE_MS, mBaseGame);

    AISupportThread::ThrowIfCancelled();
    try {
        if (auto* supported = dynamic_cast<IAISupportPhase*>(this)) {
            supported->PhaseAISupport(owner);
        }
        AISupportThread::RunStep([this] { mBaseGame->GetActionManager()->DispatchThreadActions(); });
        QVThread::GameSleep(AI_SUPPORT_WAIT_AFTER_MS, mBaseGame);
    } catch (const QVException&) {
        // Already reported when it was raised. A stop request is no exception of this kind: it ends the
        // run quietly and passes through.
    } catch (const std::exception& failure) {
        QVException report("PhaseAISupport " + GetClassName() + " failed: " + failure.what());
        (void)report;
    }
    // A failed run gives the status back as well: left on AITimeoutSupport, the seat would refuse every
    // command of its own player for the rest of the phase.
    AISupportThread::RunEngineStep(mBaseGame, [this, owner] {
        if (TurnOwnerAccess::Get()->GetConnectionStatus(owner) ==
            TurnOwnerAccess::STATUS_AI_TIMEOUT_SUPPORT) {
            ResumeOwnerConnectionStatus(owner);
        }
    });
}

void TurnPhaseBase::ResumeOwnerConnectionStatus(PlayerBase* owner) {
    const int32_t saved = mCachedOwnerStatus.exchange(TurnOwnerAccess::STATUS_INVALID);
    if (saved == TurnOwnerAccess::STATUS_INVALID) {
        return;
    }
    if (saved != TurnOwnerAccess::Get()->GetConnectionStatus(owner)) {
        TurnOwnerAccess::Get()->SetConnectionStatus(owner, saved);
    }
}

void TurnPhaseBase::ResetAISupportThread() {
    std::unique_ptr<AISupportThread> thread;
    {
        std::lock_guard<std::mutex> guard(mAISupportThreadLock);
        thread = std::move(mAISupportThread);
    }
    if (!thread) {
        return;
    }
    // A run that drops the last reference to its own phase on its way out is not stopped: it has already
    // made its last step, and it cannot wait for itself.
    if (thread->IsAlive() && !thread->IsCallingThread()) {
        GELogger()->Debug("Force ResetAISupportThread");
        mIsAISupportThreadForceReset.store(true);
        thread->WaitForFinish(AI_SUPPORT_RESET_GRACE);
        // After Cancel the thread makes no further step, so the saved status can be put back safely.
        thread->Cancel();
        if (PlayerBase* owner = TurnOwnerAccess::Get()->GetMatchOwner(mBaseGame)) {
            ResumeOwnerConnectionStatus(owner);
        }
    }
    thread->RemoveThreadMapping();
    // Joins the thread when it has ended; otherwise it is joined later, off the engine thread.
    thread.reset();
}

// ---- queries ----

UICommands* TurnPhaseBase::GetUICommands() const {
    AISupportThread::ThrowIfCancelled();
    return mBaseGame->GetUICommands();
}

bool TurnPhaseBase::IsAISupportThreadRunning() const {
    std::lock_guard<std::mutex> guard(mAISupportThreadLock);
    return mAISupportThread != nullptr && mAISupportThread->IsAlive();
}

bool TurnPhaseBase::HasAISupportThread() const {
    std::lock_guard<std::mutex> guard(mAISupportThreadLock);
    return mAISupportThread != nullptr;
}

// ---- the None argument ----

std::any MakePhaseArgument(const TurnPhasePtr& phase) {
    return std::any(phase);
}

TurnPhaseBase* PhaseOfArgument(const std::any& argument) {
    if (const auto* shared = std::any_cast<TurnPhasePtr>(&argument)) {
        return shared->get();
    }
    if (const auto* plain = std::any_cast<TurnPhaseBase*>(&argument)) {
        return *plain;
    }
    return nullptr;
}

} // namespace GameplayEngine
