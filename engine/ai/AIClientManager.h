#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class AIPredictionManager;
class ComponentBase;
class PlayerBase;

// The evaluation of one candidate move: its expectation (SE), its risk (SR) and whether it may be chosen.
class DecisionScore {
public:
    static constexpr double DEFAULT_DECISION_VALUE = 0.5;

    void SetDecisionScore(double expectation, double risk, bool isValid) {
        mExpectation = expectation;
        mRiskValue = risk;
        mIsValidScore = isValid;
    }

    double mExpectation = DEFAULT_DECISION_VALUE;
    double mRiskValue = DEFAULT_DECISION_VALUE;
    bool mIsValidScore = true;
};

// One candidate move of a computer-supported phase. The phase makes one object per move it could make and
// hands the list to its instance's decision core.
class ACDecisionBase {
public:
    ACDecisionBase(PlayerBase* currentPlayer, IGameplayInstance* instance)
        : mCurrentPlayer(currentPlayer), mGameplayInstance(instance) {}
    virtual ~ACDecisionBase() = default;

    // Scores the move; the base leaves its score as it is.
    virtual DecisionScore Evaluate(AIPredictionManager* predictionManager);
    virtual void TerminateEvaluation() {}
    virtual std::string GetDebugStrImpl() = 0;

    // "[D: ...]", the name under which every line of the core names a candidate.
    std::string GetDebugStr();
    ComponentBase* GetRegisteredComponent(const std::string& propertyID) const;

    PlayerBase* mCurrentPlayer = nullptr;
    IGameplayInstance* mGameplayInstance = nullptr;
    DecisionScore mDecisionScore;
};

using ACDecisionPtr = std::shared_ptr<ACDecisionBase>;

// The decision core of one gameplay instance. Until the probabilistic choice with its look-ahead roll-outs
// is in place, this core picks the first candidate whose own score is valid, so computer support plays a
// legal move through the same interface that the phases will keep using.
class AIClientManager : public GameBaseObject {
public:
    explicit AIClientManager(IGameplayInstance* instance);
    ~AIClientManager() override;

    // The chosen candidate, or null when the list holds no valid one (the phase then falls back to its
    // plain computer-support move). Runs on the deciding phase's computer-support thread.
    ACDecisionPtr MakeDecision(PlayerBase* decidingPlayer, const std::vector<ACDecisionPtr>& decisions);
};

} // namespace GameplayEngine
