// Call operations that need a Classic match manager: the decision core's probability test.

#include <algorithm>
#include <string>
#include <vector>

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

// Another layer adds its operations by name; the fixed table's names and a name already added stay as they
// are, so a registration cannot change what an existing script does.
TEST(TBCallCommandsRegistry, AddsNewNamesAndRefusesTakenOrEmptyOnes) {
    int calls = 0;
    const TBCallCommands::Operation count = [&calls](IGameplayInstance*, const std::string&,
                                                     const QVArgList*) { ++calls; };
    EXPECT_FALSE(TBCallCommands::Register("OnTurnEndClicked", count));
    EXPECT_FALSE(TBCallCommands::Register("OnAIUtilGetProbDict", count)) << "the decision core registered it";
    EXPECT_FALSE(TBCallCommands::Register("", count));
    EXPECT_FALSE(TBCallCommands::Register("RegistryTestOperation", nullptr));

    ASSERT_TRUE(TBCallCommands::Register("RegistryTestOperation", count));
    EXPECT_FALSE(TBCallCommands::Register("RegistryTestOperation", count));
    EXPECT_TRUE(TBCallCommands::Has("RegistryTestOperation"));
    const std::vector<std::string> names = TBCallCommands::Names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "RegistryTestOperation"), names.end());
    EXPECT_TRUE(TBCallCommands::Invoke("RegistryTestOperation", nullptr, "", nullptr));
    EXPECT_EQ(calls, 1);
}

} // namespace
