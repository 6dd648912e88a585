#pragma once

#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitPhaseBase.h"

namespace GameplayEngine {

class PlayerBase;

// A Classic trade: the acting seat gives one hand card to another seat, which gives one back. These
// phases carry it on the acting seat's client, on the target's client and on every other client.

// Acting client: choose a card and a target (the ally is pre-targeted) and trade, or skip.
class TradeStartPhase : public TurnPhaseBase, public IAISupportPhase {
public:
    explicit TradeStartPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Without an ally computer support never trades; with one it gives the ally its least-valued card.
    void PhaseAISupport(PlayerBase* owner) override;
};

// Acting client: waits for the target's card.
class TradeWaitTargetReturnCardPhase : public TurnPhaseBase {
public:
    explicit TradeWaitTargetReturnCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

private:
    PlayerBase* mTarget = nullptr;
};

// Every other client: where did the card go?
class WaitForTradeCardPhase : public WaitPhaseBase {
public:
    WaitForTradeCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// The target's client: give a card back to the acting seat.
class TradeCardTargetedPhase : public WaitPhaseBase, public IAISupportPhase {
public:
    TradeCardTargetedPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;
};

// The clients of uninvolved seats: wait for the target's return.
class WaitForTradeCardProcessPhase : public WaitPhaseBase {
public:
    WaitForTradeCardProcessPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// Kept for the names data may use; a Classic seat at 0 HP is revived without a phase, so nothing builds
// these and nothing reports OnPlayerRevived.
class PlayerRevivePhase : public TurnPhaseBase {
public:
    explicit PlayerRevivePhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class PlayerReviveWaitPhase : public WaitPhaseBase {
public:
    PlayerReviveWaitPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

} // namespace GameplayEngine
