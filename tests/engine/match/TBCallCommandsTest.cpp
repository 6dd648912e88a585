// Call operations that need a Classic match manager: the decision core's probability test.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ai/ACUnitTestOutput.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/TBCommmandParser.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"

namespace {

using namespace ClassicMatchTest;
using namespace GameplayEngine;

class TBCallCommandsTest : public ClassicMatchFixture {
protected:
    void Run(const std::string& record) {
        TBCommandList list;
        TBCommmandParser::AddInfoToCmdList(list, ordered_json::parse(record), 0, "Default");
        ASSERT_EQ(list.size(), 1u);
        list[0]->SetGameplayInstance(Instance());
        list[0]->Parse();
        list[0]->Digest();
    }
};

TEST_F(TBCallCommandsTest, TheProbabilityTestWritesTheChoiceProbabilitiesForALaterCheck) {
    SetUpMatch();
    // Two decisions of equal expectation and risk share the choice evenly.
    Run(R"({"Type": "Call", "Content": {"Call": "OnAIUtilGetProbDict", "TargetID": "ACUnitTestOutput",
        "Args": [2, 1.0, 1.0, 0.0, 0.0, 1.0, 0.5]}})");
    auto* output = Instance()->GetKeyDictHandler()->GetComponent<ACUnitTestOutput>(ACUnitTestOutput::NAME);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->mDoubleList.size(), 2u);
    EXPECT_NEAR(output->mDoubleList[0] + output->mDoubleList[1], 1.0, 1e-9);
    Run(R"({"Type": "Check", "Content": {"ValidateComponent": [
        {"TargetID": "ACUnitTestOutput", "Content": {"mDoubleList": [0.5, 0.5]}}]}})");
    EXPECT_THROW(Run(R"({"Type": "Check", "Content": {"ValidateComponent": [
        {"TargetID": "ACUnitTestOutput", "Content": {"mDoubleList": [1, 0]}}]}})"),
                 QVException);
    // Too few arguments for the count are refused by position.
    EXPECT_THROW(Run(R"({"Type": "Call", "Content": {"Call": "OnAIUtilGetProbDict", "TargetID": "A",
        "Args": [2, 1.0]}})"),
                 QVException);
}

} // namespace
