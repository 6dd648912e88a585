#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/ai/AIUtils.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class AIPredictionManager;
class ACClassicState;
class ACActionBase;
class ACUnitTestOutput;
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

    // Scores the move into its own score and returns it; the base leaves the score as it is.
    virtual DecisionScore Evaluate(AIPredictionManager* predictionManager);
    virtual void TerminateEvaluation() {}
    virtual std::string GetDebugStrImpl() = 0;

    // "[D: ...]", the name under which every line of the core names a candidate.
    std::string GetDebugStr();
    // The component registered under the ID in the deciding instance, or null.
    ComponentBase* GetRegisteredComponent(const std::string& propertyID) const;

    PlayerBase* mCurrentPlayer = nullptr;
    IGameplayInstance* mGameplayInstance = nullptr;
    DecisionScore mDecisionScore;
    // The seed of the candidate's roll-outs, from the match generator's state when the choice began and
    // the candidate's own description (see AIClientManager::GetDecisionProbablity). Every draw of a
    // roll-out comes from a generator seeded from it and the roll-out's number, never from the match
    // generator itself, so candidates scored in any order, or side by side, draw the same cards.
    std::optional<std::uint64_t> mRollOutSeed;
};

using ACDecisionPtr = std::shared_ptr<ACDecisionBase>;
using DecisionProbabilities = AIOrderedMap<ACDecisionPtr>;

// The decision core of one gameplay instance, held by its match manager. A computer-supported phase
// lists its candidate moves and calls MakeDecision on its computer-support thread; the core scores every
// candidate (roll-outs or a formula), turns the scores into probabilities by the player's difficulty and
// personality, and draws one candidate from the instance's match generator. A weak player therefore errs
// more often, and even a strong one sometimes plays its second-best move.
//
// Threads. A choice runs on the calling support thread and blocks it for the whole evaluation; the core
// keeps no state between choices, so choices of different phases do not interfere.
class AIClientManager : public GameBaseObject {
public:
    explicit AIClientManager(IGameplayInstance* instance);
    ~AIClientManager() override;

    // The chosen candidate, or null when the list is empty, nothing is admitted or rounding leaves the
    // running sum just below the draw (the phase then falls back to its plain computer-support move).
    // An exception from a candidate's evaluation goes up to the caller.
    ACDecisionPtr MakeDecision(PlayerBase* decidingPlayer, const std::vector<ACDecisionPtr>& decisions);

    // The setting that bounds how many candidates are scored side by side, each on its own thread (the
    // deciding thread is one of them); 1, the default, scores them one after another on the deciding
    // thread. The scores are the same either way.
    static constexpr const char* ROLL_OUT_POOL_SETTING = "AI_ROLL_OUT_POOL";
    static int RollOutPoolSize();
    // The roll-out seed of a candidate: the match generator's state mixed with the candidate's text.
    static std::uint64_t RollOutSeed(const nlohmann::ordered_json& matchSeeds, const std::string& candidate);

    // Scores every candidate (each with its own prediction manager; side by side up to the pool size),
    // then admits them in list order and returns the admitted ones with their probabilities, ascending.
    // An invalid score takes part only at a difficulty of at most 0.6, after winning a coin draw, and
    // only one invalid candidate per choice.
    DecisionProbabilities GetDecisionProbablity(const std::vector<ACDecisionPtr>& decisions,
                                                double difficulty, double personality);
    // Evaluates one candidate and stores its score at the index.
    void GetDecisionScoreAction(const ACDecisionPtr& decision, std::vector<DecisionScore>& scores,
                                size_t index);

    // ---- the search-tree family (not used by the live choice) ----

    // mCurrentState = the instance's Classic state as its owner sees it.
    void SyncState();
    void LogACAction(ACActionBase& action);
    void ParseSettings();
    ACUnitTestOutput* GetACUnitTestOutput() const { return mACUnitTestOutput; }

    IGameplayInstance* mGameplayInstance = nullptr;
    // Owned by the instance's registry, like every component.
    ACUnitTestOutput* mACUnitTestOutput = nullptr;
    std::shared_ptr<ACClassicState> mCurrentState;
    double mDifficulty = 0.0;
    double mPersonality = 0.0;

private:
    double NextDouble();
    // The match generator's state, read without drawing.
    nlohmann::ordered_json MatchSeeds() const;
    // Scores every candidate into its slot, side by side up to the pool size.
    void ScoreAll(const std::vector<ACDecisionPtr>& decisions, std::vector<DecisionScore>& scores);
};

} // namespace GameplayEngine
