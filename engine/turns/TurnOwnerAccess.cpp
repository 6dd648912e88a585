/*
 * Passes the turn machinery's calls on to the real seat and keeps the one process-wide
 * implementation that answers them. Callers fetch it through Get and hand the seat to its virtual
 * methods, so the object itself holds no seat. Install swaps another implementation into the same
 * mutex-guarded slot, which starts out with the plain forwarder.
 */
#include "engine/turns/TurnOwnerAccess.h"

#include <mutex>
#include <utility>

#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/CountdownTimer.h"

namespace GameplayEngine {

// The status methods below convert with bare casts, so a renumbered ConnectionStatus has to fail
// the build here instead of silently changing meaning.
static_assert(TurnOwnerAccess::STATUS_INVALID == static_cast<int32_t>(ConnectionStatus::Invalid));
static_assert(TurnOwnerAccess::STATUS_CONNECTED == static_cast<int32_t>(ConnectionStatus::Connected));
static_assert(TurnOwnerAccess::STATUS_AI_SUPPORT == static_cast<int32_t>(ConnectionStatus::AISupport));
static_assert(TurnOwnerAccess::STATUS_AI_TIMEOUT_SUPPORT ==
              static_cast<int32_t>(ConnectionStatus::AITimeoutSupport));

namespace {

struct AccessState {
    std::mutex mLock;
    std::shared_ptr<TurnOwnerAccess> mAccess = std::make_shared<TurnOwnerAccess>();
};

// Built on first use, so the slot is ready even for a caller that runs during static
// initialization.
AccessState& State() {
    static AccessState state;
    return state;
}

} // namespace

std::string TurnOwnerAccess::GetID(PlayerBase* owner) {
    return owner->GetID();
}

void TurnOwnerAccess::ReportEvent(PlayerBase* owner, TurnBindFunctions event,
                                  const TurnArgumentList& arguments) {
    owner->TurnProcess(event, arguments, true);
}

void TurnOwnerAccess::RequestAISupport(PlayerBase* owner) {
    owner->TurnAISupport();
}

int32_t TurnOwnerAccess::GetConnectionStatus(PlayerBase* owner) {
    return static_cast<int32_t>(owner->GetConnectionStatus());
}

void TurnOwnerAccess::SetConnectionStatus(PlayerBase* owner, int32_t status) {
    owner->SetConnectionStatus(static_cast<ConnectionStatus>(status));
}

bool TurnOwnerAccess::IsTimerShown(PlayerBase* owner) {
    CountdownTimer* timer = owner->GetTimer();
    return timer != nullptr && timer->IsShown();
}

// A seat without a timer is left alone, matching IsTimerShown, which answers false for it.
void TurnOwnerAccess::StopTimerWithInitiative(PlayerBase* owner) {
    if (CountdownTimer* timer = owner->GetTimer()) {
        timer->StopTimer(true);
    }
}

PlayerBase* TurnOwnerAccess::GetMatchOwner(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    if (manager == nullptr || manager->IsShutDown()) {
        return nullptr;
    }
    return manager->GetOwner();
}

// Returns a shared copy, so an implementation swapped out during a call lives until its caller
// lets go.
std::shared_ptr<TurnOwnerAccess> TurnOwnerAccess::Get() {
    AccessState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    return state.mAccess;
}

std::shared_ptr<TurnOwnerAccess> TurnOwnerAccess::Install(std::shared_ptr<TurnOwnerAccess> access) {
    if (!access) {
        access = std::make_shared<TurnOwnerAccess>();
    }
    AccessState& state = State();
    std::lock_guard<std::mutex> guard(state.mLock);
    // After the swap the parameter holds the previous implementation, which is what gets returned.
    std::swap(state.mAccess, access);
    return access;
}

} // namespace GameplayEngine
