#pragma once

#include <memory>

#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitPhaseBase.h"

namespace GameplayEngine {

class ClassicSkillInfo;
class PlayerBase;
class ScenePileBase;
class VSCourtSettlementCardDiscardDialog;

namespace Cards {
class CourtSettlementSkill;
}

// A phase about one scene pile's own skill. Nothing calls these operations; they name what the phase is
// about for whoever inspects it.
class IScenePileSkillPhase {
public:
    virtual ~IScenePileSkillPhase() = default;
    virtual ScenePileBase* GetTargetScenePile() const = 0;
    // The skill-table record of the scene's settlement skill, or null.
    virtual const ClassicSkillInfo* GetTargetSkillInfo() const = 0;
};

// The scene pile a settlement or end-game phase is about, and the record of that scene's settlement
// skill, for the phases of both sides.
class ScenePileSkillPhaseTarget : public IScenePileSkillPhase {
public:
    explicit ScenePileSkillPhaseTarget(ScenePileBase* targetScenePile) : mTargetScenePile(targetScenePile) {}

    ScenePileBase* GetTargetScenePile() const override { return mTargetScenePile; }
    const ClassicSkillInfo* GetTargetSkillInfo() const override;

    ScenePileBase* mTargetScenePile;
};

// ---- settlement chain: confirm, settle, at most one extra phase ----

// The acting seat confirms that a scene settles (the settlement-confirm button).
class ScenePileSettlementConfirmPhase : public TurnPhaseBase, public IAISupportPhase {
public:
    // Game time computer support waits before it confirms, except in a look-ahead copy.
    static constexpr int64_t AI_CONFIRM_WAIT_MS = 3000;

    ScenePileSettlementConfirmPhase(ScenePileBase* targetScenePile, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void PhaseAISupport(PlayerBase* owner) override;

    ScenePileBase* mTargetScenePile;
};

class WaitForScenePileSettlementConfirmPhase : public WaitPhaseBase {
public:
    WaitForScenePileSettlementConfirmPhase(ScenePileBase* targetScenePile, PlayerBase* currentProcessPlayer,
                                           IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

    ScenePileBase* mTargetScenePile;
};

// Runs the scene's settlement skill (or the plain settlement), discards the scene's cards and sends the
// settlement action; follows with the skill's extra actor phase.
class ScenePileSettlementPhase : public TurnPhaseBase, public ScenePileSkillPhaseTarget {
public:
    ScenePileSettlementPhase(ScenePileBase* targetScenePile, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

class WaitForScenePileSettlementPhase : public WaitPhaseBase, public ScenePileSkillPhaseTarget {
public:
    WaitForScenePileSettlementPhase(ScenePileBase* targetScenePile, PlayerBase* currentProcessPlayer,
                                    IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// ---- the court settlement's card discard ----

class CourtSettlementCardDiscardPhase : public TurnPhaseBase, public IAISupportPhase {
public:
    CourtSettlementCardDiscardPhase(ScenePileBase* targetScenePile, Cards::CourtSettlementSkill* skill,
                                    IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // The card of another seat with the best card score plus the scene bonus, strictly above 0; else skip.
    void PhaseAISupport(PlayerBase* owner) override;

    VSCourtSettlementCardDiscardDialog* mCourtSettlementDialog;
    ScenePileBase* mTargetScenePile;
};

class CourtSettlementCardDiscardWaitPhase : public WaitPhaseBase {
public:
    CourtSettlementCardDiscardWaitPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// ---- the harmony settlement's seizing of power ----

class HarmonySettlementSeizePowerPhase : public TurnPhaseBase {
public:
    explicit HarmonySettlementSeizePowerPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class HarmonySettlementSeizePowerWaitPhase : public WaitPhaseBase {
public:
    HarmonySettlementSeizePowerWaitPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

// ---- end game, one phase per scene pile ----

// The events an end-game phase waits for: OnSceneEndGameSkillFinished when the scene has an activated
// scene end-game skill; otherwise a tip and nothing.
PhaseEventList ScenePileEndGameEvents(const GameBaseObject& phase, ScenePileBase* scene);

class ScenePileEndGamePhase : public TurnPhaseBase, public ScenePileSkillPhaseTarget {
public:
    ScenePileEndGamePhase(ScenePileBase* targetScenePile, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class ScenePileEndGameWaitPhase : public WaitPhaseBase, public ScenePileSkillPhaseTarget {
public:
    ScenePileEndGameWaitPhase(ScenePileBase* targetScenePile, PlayerBase* currentProcessPlayer,
                              IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

} // namespace GameplayEngine
