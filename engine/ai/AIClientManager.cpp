#include "engine/ai/AIClientManager.h"

#include <typeinfo>

#include "engine/ai/ACSearchTree.h"
#include "engine/ai/ACUnitTestOutput.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/match/IGameplayInstance.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

// A difficulty of at most this lets one candidate with an invalid score into the draw.
constexpr double ADMIT_INVALID_DIFFICULTY = 0.6;

void LogInfo(IGameplayInstance* instance, const std::string& text) {
    if (GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr) {
        logger->Info(text);
    } else {
        QVLogger::Info(text);
    }
}

} // namespace

DecisionScore ACDecisionBase::Evaluate(AIPredictionManager*) {
    return mDecisionScore;
}

std::string ACDecisionBase::GetDebugStr() {
    return "[D: " + GetDebugStrImpl() + "]";
}

ComponentBase* ACDecisionBase::GetRegisteredComponent(const std::string& propertyID) const {
    KeyDictHandler* registry =
        mGameplayInstance != nullptr ? mGameplayInstance->GetKeyDictHandler() : nullptr;
    return registry != nullptr ? registry->GetRegisteredComponent(propertyID, true) : nullptr;
}

AIClientManager::AIClientManager(IGameplayInstance* instance)
    : GameBaseObject(instance), mGameplayInstance(instance) {
    // One probe per instance: a second core on the same instance (a test that builds its own) shares it.
    if (KeyDictHandler* registry = instance != nullptr ? instance->GetKeyDictHandler() : nullptr) {
        mACUnitTestOutput = registry->GetComponent<ACUnitTestOutput>(ACUnitTestOutput::NAME);
        if (mACUnitTestOutput == nullptr && !registry->IsRegistered(ACUnitTestOutput::NAME)) {
            mACUnitTestOutput = KeyDictHandler::Create<ACUnitTestOutput>(instance);
        }
    }
}

AIClientManager::~AIClientManager() = default;

double AIClientManager::NextDouble() {
    QVMath* math = mGameplayInstance != nullptr ? mGameplayInstance->GetMath() : nullptr;
    if (math == nullptr) {
        throw QVException("AIClientManager: the instance has no random generator");
    }
    return math->NextDouble();
}

ACDecisionPtr AIClientManager::MakeDecision(PlayerBase* decidingPlayer,
                                            const std::vector<ACDecisionPtr>& decisions) {
    PlayerAIProperty property;
    if (decidingPlayer != nullptr) {
        property = decidingPlayer->GetPlayerAIProperty();
    }
    const DecisionProbabilities probabilities =
        GetDecisionProbablity(decisions, property.mDifficulty, property.mPersonality);
    const double r = NextDouble();
    double runningSum = 0.0;
    for (const auto& [decision, probability] : probabilities) {
        runningSum += probability;
        if (runningSum >= r) {
            LogInfo(mGameplayInstance,
                    "Make Decision: " + decision->GetDebugStr() + " r:" + QVLogger::FormatText("{0}", r));
            return decision;
        }
    }
    return nullptr;
}

void AIClientManager::GetDecisionScoreAction(const ACDecisionPtr& decision,
                                             std::vector<DecisionScore>& scores, size_t index) {
    LogInfo(mGameplayInstance, QVLogger::FormatText("Evaluate Start: {0}", decision->GetDebugStr()));
    // Each candidate gets its own manager, so its roll-outs have their own predictor ID.
    AIPredictionManager predictionManager;
    const DecisionScore score = decision->Evaluate(&predictionManager);
    LogInfo(mGameplayInstance, QVLogger::FormatText("{0}, SE: {1}, SR: {2}", decision->GetDebugStr(),
                                                    score.mExpectation, score.mRiskValue));
    if (scores.size() <= index) {
        scores.resize(index + 1);
    }
    scores[index] = score;
}

DecisionProbabilities AIClientManager::GetDecisionProbablity(const std::vector<ACDecisionPtr>& decisions,
                                                             double difficulty, double personality) {
    bool admitInvalid = difficulty <= ADMIT_INVALID_DIFFICULTY;
    AIOrderedMap<ACDecisionPtr> expectations;
    AIOrderedMap<ACDecisionPtr> risks;
    std::vector<DecisionScore> scores(decisions.size());
    for (size_t i = 0; i < decisions.size(); ++i) {
        const ACDecisionPtr& decision = decisions[i];
        if (decision == nullptr) {
            continue;
        }
        GetDecisionScoreAction(decision, scores, i);
        const DecisionScore& score = scores[i];
        bool admitted = score.mIsValidScore;
        if (!admitted && admitInvalid && NextDouble() > 0.5) {
            admitted = true;
            // At most one invalid candidate takes part in a choice.
            admitInvalid = false;
        }
        if (admitted) {
            expectations.emplace_back(decision, score.mExpectation);
            risks.emplace_back(decision, score.mRiskValue);
        }
    }
    DecisionProbabilities probabilities = AIUtils::GetProbDict(expectations, risks, difficulty, personality);
    for (const auto& [decision, probability] : probabilities) {
        LogInfo(mGameplayInstance, QVLogger::FormatText("D {0}: {1}", probability, decision->GetDebugStr()));
    }
    return probabilities;
}

void AIClientManager::SyncState() {
    mCurrentState = std::make_shared<ACClassicState>(mGameplayInstance);
}

void AIClientManager::LogACAction(ACActionBase& action) {
    LogInfo(mGameplayInstance, QVLogger::FormatText("ACAction selected: {0}, details: {1}",
                                                    action.GetClassName(), action.GetDebugInfo()));
}

void AIClientManager::ParseSettings() {
    mDifficulty = 0.0;
    mPersonality = 0.0;
}

} // namespace GameplayEngine
