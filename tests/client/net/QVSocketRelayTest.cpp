/*
 * Checks the path from an engine action to its numbered relay message in two halves that meet at
 * RelayRoute. The first test goes from a route to the clientActionID and the JSON text, the second
 * from a created action to its route. The queue counter behind the messages is static and shared,
 * so it is compared before and after a call instead of against a fixed number.
 */
#include "client/net/QVSocketRelay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/net/QVSocketMessages.h"
#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionBase.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::QVSocketRelay;
using PalaceClient::RelayRoute;

TEST(SocketRelay, RoutingKindPicksTheRelayNumberAndRefusesOthers) {
    const std::string action = R"({"Action":"X","Tick":1,"TargetID":"1","Content":""})";
    // ServerCheck and ToServerOnly share 9, so the number alone does not tell them apart; Other
    // has no number and must yield no text.
    const std::vector<std::pair<RelayRoute, std::optional<int>>> cases{
        {RelayRoute::BroadCastOnly, 10}, {RelayRoute::ServerCheck, 9},      {RelayRoute::ToServerOnly, 9},
        {RelayRoute::Normal, 12},        {RelayRoute::Other, std::nullopt},
    };
    for (const auto& [route, number] : cases) {
        SCOPED_TRACE(static_cast<int>(route));
        EXPECT_EQ(QVSocketRelay::RelayNumberFor(route), number);
        const int32_t before = PalaceClient::QVSocketMessageGenerator::LastQueueNumber.load();
        const auto text = QVSocketRelay::GenerateRelay(route, action, "u", "k", 3);
        // Stops the test on a mismatch, because both optionals are dereferenced below once text is
        // present.
        ASSERT_EQ(text.has_value(), number.has_value());
        if (!text) {
            // A refused kind takes no number.
            EXPECT_EQ(PalaceClient::QVSocketMessageGenerator::LastQueueNumber.load(), before);
            continue;
        }
        const auto parsed = nlohmann::json::parse(*text);
        EXPECT_EQ(parsed.at("clientAction").at("clientActionID"), *number);
        EXPECT_EQ(parsed.at("clientAction").at("initUser"), nlohmann::json::array({3}));
        // Comparing parsed values shows that the action is embedded as a JSON object rather than a
        // quoted string, whatever its spacing.
        EXPECT_EQ(parsed.at("clientAction").at("data"), nlohmann::json::parse(action));
    }
}

// Real action classes take the route of their routing kind; the kinds that never leave the device, or
// only come from the server, take none.
TEST(SocketRelay, RouteOfFollowsTheActionsRoutingKind) {
    const std::vector<std::pair<std::string, RelayRoute>> cases{
        {"PlayerHighlight", RelayRoute::BroadCastOnly},
        {"CardSelected", RelayRoute::BroadCastOnly},
        {"PlayerTurnEndAction", RelayRoute::ServerCheck},
        {"CardDiscardAction", RelayRoute::ServerCheck},
        {"GameArchiveAction", RelayRoute::ToServerOnly},
        {"ClassicGameResultQueryAction", RelayRoute::ToServerOnly},
        {"PlayerDirectTurnEndAction", RelayRoute::Normal},
        {"InformerProcessAction", RelayRoute::Normal},
        {"HPChangeAction", RelayRoute::Other},
        {"AddCardAction", RelayRoute::Other},
    };
    for (const auto& [name, route] : cases) {
        SCOPED_TRACE(name);
        const auto action = GameplayEngine::EngineActionAPIs::CreateAction(name, "100", nullptr);
        ASSERT_TRUE(action);
        EXPECT_EQ(QVSocketRelay::RouteOf(*action), route);
    }
}

} // namespace
} // namespace PalaceClientTests
