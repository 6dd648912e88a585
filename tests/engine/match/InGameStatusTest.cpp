#include "engine/match/InGameStatus.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/HeadlessInstance.h"

using namespace GameplayEngine;

namespace {

class InGameStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        PalaceTest::HeadlessOptions options;
        options.mStartThread = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        mStatus = mInstance->GetKeyDictHandler()->GetComponent<InGameStatus>("InGameStatus");
        ASSERT_NE(mStatus, nullptr);
    }
    void TearDown() override { InstanceManager::DeleteGPInstance(); }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    InGameStatus* mStatus = nullptr;
};

} // namespace

// Outside a present-card phase of the owner (here: no owner at all) the check logs its assertion and
// fails, whatever the count.
TEST_F(InGameStatusTest, PresentCardCounterCheckOutsideAPresentPhaseLogsAndFails) {
    PalaceTest::LogLines log;
    EXPECT_FALSE(mStatus->CheckOwnerPresentCardPhaseCounter(1));
    EXPECT_TRUE(log.Has(
        {"[ERROR]",
         "Cannot call CheckOwnerPresentCardPhaseCounter outside of PresentCardPhase! Current Phase: "}));
    EXPECT_EQ(mInstance->Manager().GetInGameStatus(), mStatus);
    EXPECT_FALSE(mStatus->Update());
}

// Scripts reach the check by its name through the component check; a false result fails the check.
TEST_F(InGameStatusTest, ScriptChecksCallTheCounterCheckByName) {
    nlohmann::ordered_json check = {{"Fn", {{"CheckOwnerPresentCardPhaseCounter", {1}}}}};
    try {
        mStatus->ValidateAttributes(check);
        FAIL() << "the check passed outside a present-card phase";
    } catch (const LocalTestFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("CheckOwnerPresentCardPhaseCounter(1)"), std::string::npos)
            << failure.what();
    }
}
