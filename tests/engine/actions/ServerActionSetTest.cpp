/*
 * Checks ServerActionSet, which joins a sender and an addressee to an action's JSON envelope and
 * reads name, target, tick and content back out of it. The first test takes its envelope from an
 * action through ToJsonData; the others pass literal JSON to reach odd shapes and to test copying.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/ServerActionSet.h"
#include "tests/engine/actions/ActionTestInstance.h"
#include "tests/engine/actions/TestActions.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

TEST(ServerActionSet, ReadsTheEnvelopeOfAnActionAndAddressesOthersUnlessTold) {
    ActionTest::ActionTestInstance instance;
    auto action = std::make_shared<Actions::TestExampleRewardAction>("VSGameplayManager", &instance);
    action->Init("10001", 3);
    action->mGameTick = 21;

    const ServerActionSet set(instance.GetID(), action->ToJsonData());
    EXPECT_EQ(set.mFrom, instance.GetID());
    EXPECT_EQ(set.mTo, "TO_OTHERS");
    EXPECT_EQ(set.GetActionName(), "TestExampleRewardAction");
    EXPECT_EQ(set.GetTargetID(), "VSGameplayManager");
    EXPECT_EQ(set.GetTick(), 21);
    EXPECT_EQ(set.GetContentData()["PlayerID"], "10001");

    // The addressee now comes from the action itself and happens to equal the default used above.
    const ServerActionSet toServer(instance.GetID(), action->ToJsonData(), action->GetSendToClientID());
    EXPECT_EQ(toServer.mTo, "TO_OTHERS");
    const ServerActionSet fromServer(ServerActionSet::SERVER_MANAGER, action->ToJsonData(),
                                     ServerActionSet::TO_SENDER);
    EXPECT_EQ(fromServer.mFrom, "SERVER_MANAGER");
    EXPECT_EQ(fromServer.mTo, "TO_SENDER");
}

TEST(ServerActionSet, MissingOrOddFieldsReadAsTheirDefaults) {
    // A tick given as text is not converted but reads as -1. The value 1 << 40 needs more than 32
    // bits, and an envelope that is no object is accepted as well.
    const std::vector<std::pair<ordered_json, std::int64_t>> ticks = {
        {{{"Action", "A"}}, -1},
        {{{"Action", "A"}, {"Tick", "5"}}, -1},
        {{{"Action", "A"}, {"Tick", 1LL << 40}}, 1LL << 40},
        {"not an object", -1},
    };
    for (const auto& [envelope, expected] : ticks) {
        EXPECT_EQ(ServerActionSet("c", envelope).GetTick(), expected) << envelope.dump();
    }
    const ServerActionSet odd("c", {{"Action", 7}, {"TargetID", nullptr}});
    EXPECT_EQ(odd.GetActionName(), "");
    EXPECT_EQ(odd.GetTargetID(), "");
    EXPECT_TRUE(odd.GetContentData().is_null());
}

TEST(ServerActionSet, CopiesOwnTheirEnvelope) {
    ServerActionSet original("c", {{"Action", "A"}, {"Content", {{"Value", 1}}}});
    ServerActionSet copy = original;
    // The change goes through the copy's own envelope; if both shared one, the original would read
    // 2 as well.
    copy.GetActionData()["Content"]["Value"] = 2;
    EXPECT_EQ(original.GetContentData()["Value"], 1);
    EXPECT_EQ(copy.GetContentData()["Value"], 2);

    ServerActionSet moved = std::move(copy);
    EXPECT_EQ(moved.GetContentData()["Value"], 2);
    original = moved;
    EXPECT_EQ(original.GetContentData()["Value"], 2);
}

} // namespace
