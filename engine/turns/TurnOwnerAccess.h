#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/actions/TurnBindFunctions.h"

namespace GameplayEngine {

class IGameplayInstance;
class PlayerBase;

// What the turn and phase machinery uses of the owner seat, in one place: its ID, the deferred event
// report, the computer-support request, its connection status, its countdown timer, and the owner seat
// of the match manager. The plain implementation forwards to the seat layer (PlayerBase, OwnerPlayerSet,
// CountdownTimer, GameplayManagerBase::GetOwner).
//
// The machinery never reaches the seat otherwise, so a test can run turns and phases against a seat of
// its own by installing another implementation (and putting the previous one back afterwards).
class TurnOwnerAccess {
public:
    // ConnectionStatus values the machinery tests and writes.
    static constexpr int32_t STATUS_INVALID = -1;
    static constexpr int32_t STATUS_CONNECTED = 0;
    static constexpr int32_t STATUS_AI_SUPPORT = 1;
    static constexpr int32_t STATUS_AI_TIMEOUT_SUPPORT = 4;

    virtual ~TurnOwnerAccess() = default;

    // The seat's property ID.
    virtual std::string GetID(PlayerBase* owner);
    // The seat's TurnProcess with activate set: a PlayerTurnProcessAction queued for a later digestion
    // pass of the seat's own instance.
    virtual void ReportEvent(PlayerBase* owner, TurnBindFunctions event, const TurnArgumentList& arguments);
    // The seat's TurnAISupport.
    virtual void RequestAISupport(PlayerBase* owner);
    // The seat's ConnectionStatus, as its integer value.
    virtual int32_t GetConnectionStatus(PlayerBase* owner);
    // Sets the seat's ConnectionStatus; the seat marks itself for a render update when the value changes.
    virtual void SetConnectionStatus(PlayerBase* owner, int32_t status);
    // Whether the seat's countdown timer is shown.
    virtual bool IsTimerShown(PlayerBase* owner);
    // Stops the seat's countdown timer with initiative (a TimeoutDisableAction digested and sent).
    virtual void StopTimerWithInitiative(PlayerBase* owner);
    // The match manager's owner seat; null when the instance has no manager or it is being deleted (the
    // seats are going away then and nothing may be written to them).
    virtual PlayerBase* GetMatchOwner(IGameplayInstance* instance);

    // The installed implementation; never null (the plain one when none is installed).
    static std::shared_ptr<TurnOwnerAccess> Get();
    // Installs an implementation (null puts the plain one back) and returns the previous one.
    static std::shared_ptr<TurnOwnerAccess> Install(std::shared_ptr<TurnOwnerAccess> access);
};

} // namespace GameplayEngine
