#include "engine/match/RuleSetObjectHooks.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/actions/ActionObjectHooks.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/turns/PlayerBase.h"
#include "tests/engine/match/ClassicMatchTestSupport.h"
#include "tests/engine/match/VSMatchTestSupport.h"

namespace {

using namespace GameplayEngine;

// Both rule sets' hooks sit in one chain: whichever was installed last, each instance gets its own rule
// set's answer, and an instance neither rule set runs gets the plain one.
std::string OwnerPhaseThroughTheChain(IGameplayInstance* instance) {
    return Actions::ActionObjectHooks::Get()->GetOwnerCurrentPhaseName(instance);
}

TEST(RuleSetObjectHooksTest, TheOwnersPhaseNameComesFromEitherRuleSetThroughOneChain) {
    ClassicGameplayManager::RegisterClassicRules();
    VSGameplayManager::RegisterVSRules();
    {
        VSMatchTest::VSClient client("100");
        client.SetUp({VSMatchTest::VSSeat{"100", 0, true, 20, 10, {{"VSSlaveMaleCard", 1}}},
                      VSMatchTest::VSSeat{"200", 1, false, 20, 10, {{"VSSlaveMaleCard", 11}}}},
                     {VSMatchTest::VSScene{"Temple"}});
        EXPECT_EQ(OwnerPhaseThroughTheChain(client.Instance()), "VSDrawCardPhase");
    }
    EXPECT_EQ(OwnerPhaseThroughTheChain(nullptr), "");
}

class RuleSetObjectHooksClassicTest : public ClassicMatchTest::ClassicMatchFixture {};

TEST_F(RuleSetObjectHooksClassicTest, TheOwnersPhaseNameComesFromTheClassicRules) {
    VSGameplayManager::RegisterVSRules();
    // With the hide-card switch on, the owner (not the starter) waits for the starter's hidden card.
    SetUpMatch(DefaultSeats(), 1);
    PlayerBase* owner = mManager->GetOwner();
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->GetCurrentPhase(), nullptr);
    const std::string name = OwnerPhaseThroughTheChain(Instance());
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, "WaitForStarterHideCardPhase");
}

} // namespace
