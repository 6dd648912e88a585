#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASActionHandler.h"
#include "tests/engine/server/ServerTestSupport.h"
#include "tests/support/HeadlessInstance.h"

namespace GameplayEngine::ServerTest {
namespace {

using Json = nlohmann::ordered_json;

// Stands for a server handler that meets a client answer its rules do not expect at that moment: it
// raises for the target "bad" and relays everything else to the other seats.
class RaisingHandler : public ASActionHandler {
public:
    using ASActionHandler::ASActionHandler;
    std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) override {
        if (incomingActionSet.GetTargetID() == "bad") {
            throw QVException("Failed at handling an answer that came too early");
        }
        return ServerActionSetList{incomingActionSet};
    }
    std::string GetHandlerName() const override { return "RaisingHandler"; }
};

TEST(AIServerManagerDispatchConcurrency, AnActionThatFailsWhileAppliedIsDroppedAndTheServerGoesOn) {
    ServerFixture fixture({"1", "2"});
    const std::string type = "PlayerDirectTurnEndAction";
    fixture.mServer->GetASHandlerDict().AddHandler(type,
                                                   std::make_shared<RaisingHandler>(fixture.mServer.get()));
    fixture.Manager().Start();

    // The failing one first, then one that is fine, from the same sender; and one whose name is no action
    // class at all.
    fixture.Manager().RecieveAction("client_1", Envelope(type, "bad"), "TO_OTHERS");
    fixture.Manager().RecieveAction("client_1", Envelope("NoSuchActionAnywhere", "x"), "TO_OTHERS");
    fixture.Manager().RecieveAction("client_1", Envelope(type, "good"), "TO_OTHERS");

    std::vector<Json> second;
    ASSERT_TRUE(PalaceTest::SpinUntil([&] {
        for (auto& envelope : fixture.Delivered(1)) {
            second.push_back(envelope);
        }
        return !second.empty();
    })) << "the server thread stopped at the failing action";
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["TargetID"], "good");

    // Still alive for the next frame's actions.
    fixture.Manager().RecieveAction("client_2", Envelope(type, "later"), "TO_OTHERS");
    std::vector<Json> first;
    ASSERT_TRUE(PalaceTest::SpinUntil([&] {
        for (auto& envelope : fixture.Delivered(0)) {
            first.push_back(envelope);
        }
        return !first.empty();
    }));
    EXPECT_EQ(first[0]["TargetID"], "later");

    fixture.Manager().Abort();
    fixture.mServer->GetASHandlerDict().RemoveHandler(type);
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace GameplayEngine::ServerTest
