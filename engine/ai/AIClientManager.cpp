/*
 * Scores a list of candidate moves and draws one of them at random by weight. MakeDecision asks
 * GetDecisionProbablity for the weights, which gives each candidate a roll-out seed, has ScoreAll
 * evaluate them all, admits the usable scores and passes them to AIUtils::GetProbDict. Scoring may
 * be spread over helper threads, but the coin draws and the final draw from the match generator
 * happen on the calling thread, after scoring and in a fixed order. That order, together with the
 * seeds, keeps the result independent of the thread count.
 */
#include "engine/ai/AIClientManager.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stop_token>
#include <thread>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/ai/ACSearchTree.h"
#include "engine/ai/ACUnitTestOutput.h"
#include "engine/ai/AIPredictionManager.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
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

// A candidate type that does not override this takes part with the score it already holds, by
// default 0.5 for both values and valid.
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
        // If the name is registered but the typed lookup gave null, nothing is created and the
        // pointer stays null, so users of the probe have to test it.
        if (mACUnitTestOutput == nullptr && !registry->IsRegistered(ACUnitTestOutput::NAME)) {
            mACUnitTestOutput = KeyDictHandler::Create<ACUnitTestOutput>(instance);
        }
    }
}

AIClientManager::~AIClientManager() = default;

// Without a generator the result is an empty array, and the roll-out seeds then depend on the
// candidates' texts alone.
nlohmann::ordered_json AIClientManager::MatchSeeds() const {
    QVMath* math = mGameplayInstance != nullptr ? mGameplayInstance->GetMath() : nullptr;
    return math != nullptr && math->HasRand() ? math->GetRandSeedsJson() : nlohmann::ordered_json::array();
}

double AIClientManager::NextDouble() {
    QVMath* math = mGameplayInstance != nullptr ? mGameplayInstance->GetMath() : nullptr;
    if (math == nullptr) {
        throw QVException("AIClientManager: the instance has no random generator");
    }
    return math->NextDouble();
}

// Walks the running sum of the probabilities up to a random number. With 0.2, 0.3 and 0.5 in that
// order and r = 0.4, the sums are 0.2 and then 0.5, so the second candidate is taken. A null
// player is given the default difficulty and personality.
ACDecisionPtr AIClientManager::MakeDecision(PlayerBase* decidingPlayer,
                                            const std::vector<ACDecisionPtr>& decisions) {
    PlayerAIProperty property;
    if (decidingPlayer != nullptr) {
        property = decidingPlayer->GetPlayerAIProperty();
    }
    const DecisionProbabilities probabilities =
        GetDecisionProbablity(decisions, property.mDifficulty, property.mPersonality);
    // The number is drawn even when no candidate was admitted, so such a choice also advances the
    // match generator.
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
    // ScoreAll passes a vector that already has its full size, so this never grows there. It must
    // stay that way: a resize while other threads store their scores would move the elements under
    // them.
    if (scores.size() <= index) {
        scores.resize(index + 1);
    }
    scores[index] = score;
}

int AIClientManager::RollOutPoolSize() {
    return std::max(1, SettingsReader::GetInt(ROLL_OUT_POOL_SETTING, 1));
}

std::uint64_t AIClientManager::RollOutSeed(const nlohmann::ordered_json& matchSeeds,
                                           const std::string& candidate) {
    // FNV-1a over both texts, then one SplitMix step so that close inputs land far apart.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    auto add = [&hash](const std::string& text) {
        for (unsigned char c : text) {
            hash = (hash ^ c) * 0x100000001B3ull;
        }
        // The extra byte closes each text, so that moving characters from the end of one to the
        // start of the other, as in "ab" + "c" and "a" + "bc", gives a different hash.
        hash = (hash ^ 0xFFu) * 0x100000001B3ull;
    };
    add(matchSeeds.dump());
    add(candidate);
    hash += 0x9E3779B97F4A7C15ull;
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    return hash ^ (hash >> 31);
}

void AIClientManager::ScoreAll(const std::vector<ACDecisionPtr>& decisions,
                               std::vector<DecisionScore>& scores) {
    const size_t count = decisions.size();
    // The calling thread is one of the workers, hence the minus one: a pool size of 4 with 3
    // candidates gives 2 helpers. For an empty list nothing is subtracted, as the unsigned 0 would
    // wrap round to a huge count.
    const size_t helpers =
        std::min<size_t>(static_cast<size_t>(RollOutPoolSize()), count) - (count > 0 ? 1 : 0);
    if (helpers == 0) {
        for (size_t i = 0; i < count; ++i) {
            if (decisions[i] != nullptr) {
                GetDecisionScoreAction(decisions[i], scores, i);
            }
        }
        return;
    }
    // Candidates are taken in list order by whichever thread is free; each writes only its own score.
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(count);
    IGameplayInstance* const instance = mGameplayInstance;
    auto work = [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            // A null candidate keeps its default score in the list; GetDecisionProbablity skips it
            // again, so that score is never used.
            if (decisions[i] == nullptr) {
                continue;
            }
            try {
                GetDecisionScoreAction(decisions[i], scores, i);
            } catch (...) {
                // An exception leaving a helper's thread function would end the program. It is
                // kept under the candidate's index instead, and the remaining candidates are still
                // scored.
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::jthread> pool;
    for (size_t i = 0; i < helpers; ++i) {
        pool.push_back(QVThread::ThreadSafeCreate(
            [&work, instance] {
                const int32_t threadID = QVThread::GetManagedThreadID();
                // The thread is tied to the instance only while it works. Because work() catches
                // what an evaluation throws, the removal below is still reached after a failure.
                InstanceManager::AddThreadInstance(threadID, instance);
                work();
                InstanceManager::RemoveThreadInstance(threadID, true);
            },
            "AIRollOutPool"));
    }
    {
        // A stop of the deciding thread stops the helpers too: their roll-outs end their waits at once.
        std::stop_callback stopHelpers(QVThread::CurrentStopToken(), [&pool] {
            for (std::jthread& helper : pool) {
                helper.request_stop();
            }
        });
        work();
        for (std::jthread& helper : pool) {
            helper.join();
        }
    }
    // The stop is checked first, so it takes precedence over failures that the interrupted
    // roll-outs may have left behind.
    QVThread::ThrowIfStopRequested();
    // The failure with the lowest index is rethrown and the others are dropped, so which one the
    // caller sees does not depend on thread timing.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

DecisionProbabilities AIClientManager::GetDecisionProbablity(const std::vector<ACDecisionPtr>& decisions,
                                                             double difficulty, double personality) {
    bool admitInvalid = difficulty <= ADMIT_INVALID_DIFFICULTY;
    AIOrderedMap<ACDecisionPtr> expectations;
    AIOrderedMap<ACDecisionPtr> risks;
    std::vector<DecisionScore> scores(decisions.size());
    // Every candidate's roll-outs start from the match as it is now, and their draws come from seeds of
    // their own, so the order (or the pool) in which they are scored changes nothing.
    const nlohmann::ordered_json matchSeeds = MatchSeeds();
    for (const ACDecisionPtr& decision : decisions) {
        // A seed that is already set is kept, so scoring the same decision object again repeats
        // its draws. Candidates with equal debug texts get equal seeds.
        if (decision != nullptr && !decision->mRollOutSeed) {
            decision->mRollOutSeed = RollOutSeed(matchSeeds, decision->GetDebugStr());
        }
    }
    ScoreAll(decisions, scores);
    for (size_t i = 0; i < decisions.size(); ++i) {
        const ACDecisionPtr& decision = decisions[i];
        if (decision == nullptr) {
            continue;
        }
        const DecisionScore& score = scores[i];
        bool admitted = score.mIsValidScore;
        // The order of the tests matters: a coin is drawn only for an invalid candidate, and only
        // while one may still be admitted. With three invalid candidates and draws of 0.3 and 0.7,
        // the first stays out, the second gets in and the third draws nothing. Extra draws here
        // would shift every later number of the match generator.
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
