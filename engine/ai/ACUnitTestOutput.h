#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

// The probe through which test-bed scripts check the decision core's probabilities: the command that
// runs a test choice writes them here, and a component check compares them with the expected list.
class ACUnitTestOutput : public ComponentBase {
public:
    static constexpr const char* NAME = "ACUnitTestOutput";
    // How far a recorded probability may lie from the expected one.
    static constexpr double TOLERANCE = 0.1;

    explicit ACUnitTestOutput(IGameplayInstance* instance);
    ~ACUnitTestOutput() override;

    // Nothing puts the probe into the update loop.
    bool Update() override { return false; }
    // The base checks, then "mDoubleList": each expected element must lie within 0.1 of the recorded
    // one; an expected list longer than the recorded one fails at the first missing element.
    void ValidateAttributes(const nlohmann::ordered_json& attributes) override;

    std::vector<double> mDoubleList;
};

} // namespace GameplayEngine
