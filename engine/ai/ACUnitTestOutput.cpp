/*
 * Checks a recorded list of doubles, element by element, against the expected list in a component
 * check's attributes. The recorded list is filled elsewhere beforehand, and a mismatch is reported
 * through QVException::LOCAL_TEST.
 */
#include "engine/ai/ACUnitTestOutput.h"

#include <cmath>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {

ACUnitTestOutput::ACUnitTestOutput(IGameplayInstance* instance) : ComponentBase(NAME, instance) {}

ACUnitTestOutput::~ACUnitTestOutput() = default;

void ACUnitTestOutput::ValidateAttributes(const nlohmann::ordered_json& attributes) {
    ComponentBase::ValidateAttributes(attributes);
    if (!attributes.is_object() || !attributes.contains("mDoubleList")) {
        return;
    }
    if (GPLogger* logger = mBaseGame != nullptr ? mBaseGame->GetLogger() : nullptr) {
        logger->Info("Validating {0}'s mDoubleList", propertyID);
    }
    // Only the indices of the expected list are visited, so extra recorded elements at the end go
    // unnoticed and an empty expected list checks nothing.
    const nlohmann::ordered_json& expected = attributes["mDoubleList"];
    if (!expected.is_array()) {
        return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // An expected element that is no number becomes NaN, and since every comparison with NaN
        // is false, it fails too. With numbers, 0.50 against 0.58 differs by 0.08 and passes.
        const double want = expected[i].is_number() ? expected[i].get<double>() : std::nan("");
        // A missing recorded element counts as not a number, so the comparison fails on it.
        const double actual = i < mDoubleList.size() ? mDoubleList[i] : std::nan("");
        const bool passes = std::fabs(actual - want) < TOLERANCE;
        QVException::LOCAL_TEST(passes, QVLogger::FormatText("Error Component {0} Validation Failed, "
                                                             "mDoubleList[{1}] expects {2}, actual {3}",
                                                             propertyID, static_cast<int>(i), want, actual));
    }
}

} // namespace GameplayEngine
