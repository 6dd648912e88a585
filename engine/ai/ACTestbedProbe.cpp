#include <string>
#include <vector>

#include "engine/ai/ACDecisions.h"
#include "engine/ai/ACUnitTestOutput.h"
#include "engine/ai/AIClientManager.h"
#include "engine/ai/AIPhaseChoices.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TBCommand.h"

// The script language's probe of the decision core ("Call": "OnAIUtilGetProbDict"), registered here so
// that the script commands name no computer-player type.

namespace GameplayEngine {

namespace {

// A number of the argument list, or a QVException naming the position.
double NumberArgument(const QVArgList& args, std::size_t position) {
    if (position >= args.size() || !(args[position].IsInteger() || args[position].IsDouble())) {
        throw QVException("OnAIUtilGetProbDict needs a number at argument " + std::to_string(position));
    }
    return args[position].IsDouble() ? args[position].AsDouble()
                                     : static_cast<double>(args[position].AsInt64());
}

// The decision core's choice probabilities of n test decisions with given expectations and risks, written
// to the "ACUnitTestOutput" probe, where a later check reads them. Arguments: n, the n expectations, the n
// risks, the difficulty and the personality.
void RunProbabilityTest(IGameplayInstance* instance, const QVArgList* args) {
    if (args == nullptr || args->empty()) {
        throw QVException("OnAIUtilGetProbDict needs its arguments");
    }
    const double count = NumberArgument(*args, 0);
    if (count < 0 || count > 1000 || count != static_cast<double>(static_cast<int>(count))) {
        throw QVException("OnAIUtilGetProbDict needs a whole decision count, got " + std::to_string(count));
    }
    const std::size_t n = static_cast<std::size_t>(count);
    EngineStateGuard scope(instance);
    GameplayManagerBase* manager = instance->GetGameplayManager();
    AIClientManager* core = manager != nullptr ? AIPhaseChoices::CoreOf(manager) : nullptr;
    if (core == nullptr || core->GetACUnitTestOutput() == nullptr) {
        throw QVException("Instance " + instance->GetID() + " has no decision core to test");
    }
    std::vector<ACDecisionPtr> decisions;
    for (std::size_t i = 0; i < n; ++i) {
        decisions.push_back(std::make_shared<ACSimpleTestDecision>(
            std::to_string(i), NumberArgument(*args, 1 + i), NumberArgument(*args, 1 + n + i),
            manager->GetOwner(), instance));
    }
    const double difficulty = NumberArgument(*args, 2 * n + 1);
    const double personality = NumberArgument(*args, 2 * n + 2);
    const DecisionProbabilities probabilities =
        core->GetDecisionProbablity(decisions, difficulty, personality);
    std::vector<double>& output = core->GetACUnitTestOutput()->mDoubleList;
    output.clear();
    for (const auto& [decision, probability] : probabilities) {
        output.push_back(probability);
    }
}

[[maybe_unused]] const bool gProbeRegistered = TBCallCommands::Register(
    "OnAIUtilGetProbDict", [](IGameplayInstance* instance, const std::string&, const QVArgList* args) {
        RunProbabilityTest(instance, args);
    });

} // namespace

} // namespace GameplayEngine
