/*
 * Drives ASLocalStream::DigestAction with one action at a time and counts what lands at each
 * client. A test builds a server with a few clients, usually registers a scripted handler under
 * "TurnStartAction", digests an action and reads the deliveries back per client. The handler's
 * canned results carry the sender and addressee under test, so routing is checked apart from game
 * rules. Actions with no handler take another path through the same call: they are relayed,
 * dropped or refused with an exception. The last test leaves the stream out and checks that the
 * handler dictionary holds one registration per action name.
 */
#include "engine/server/ASStream.h"

#include <gtest/gtest.h>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "tests/engine/server/ServerTestSupport.h"

namespace GameplayEngine::ServerTest {
namespace {

// Answers every set with preset results, so a test chooses senders and addressees freely.
class ScriptedHandler : public ASActionHandler {
public:
    ScriptedHandler(ASInstance* instance, ServerActionSetList results)
        : ASActionHandler(instance), mResults(std::move(results)) {}
    std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incoming) override {
        mSeen.push_back(incoming.mFrom);
        // Returns a copy, so mResults stays intact and a second incoming action gets the same
        // answer.
        return mResults;
    }
    std::string GetHandlerName() const override { return "ScriptedHandler"; }
    ServerActionSetList mResults;
    std::vector<std::string> mSeen;
};

struct RouteCase {
    std::string resultFrom;    // sender written on the result
    std::string to;            // the result's addressee
    std::vector<bool> reaches; // per client A, B, C (incoming sender is A)
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing parameter as
// text. It must stay in the namespace of RouteCase to be found.
void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << "from " << c.resultFrom << " to " << c.to;
}

class ASLocalStreamRouting : public ::testing::TestWithParam<RouteCase> {};

// Runs once per row of the table below. For the row "SERVER_MANAGER" to "TO_OTHERS" the incoming
// sender is client_1, so clients 0 and 1 and 2 must count 0, 1 and 1 deliveries.
TEST_P(ASLocalStreamRouting, EveryAddresseeAgainstSender) {
    const RouteCase& route = GetParam();
    ServerFixture fixture({"1", "2", "3"});
    ASInstance* server = fixture.mServer.get();
    ServerActionSetList results{
        ServerActionSet(route.resultFrom, Envelope("TurnStartAction", "1"), route.to)};
    server->GetASHandlerDict().AddHandler("TurnStartAction",
                                          std::make_shared<ScriptedHandler>(server, results));

    ASLocalStream stream;
    // The incoming addressee is the same for every row, so a row can only pass if the result's
    // addressee decides the delivery, not the incoming one.
    stream.DigestAction(ServerActionSet("client_1", Envelope("TurnStartAction", "1"), "TO_OTHERS"), server);

    for (size_t client = 0; client < 3; ++client) {
        auto delivered = fixture.Delivered(client);
        EXPECT_EQ(delivered.size(), route.reaches[client] ? 1u : 0u)
            << "client " << client << " from " << route.resultFrom << " to " << route.to;
    }
}

INSTANTIATE_TEST_SUITE_P(AddresseeTable, ASLocalStreamRouting,
                         ::testing::Values(
                             // The server's own result stands in for the incoming sender (client_1).
                             RouteCase{"SERVER_MANAGER", "TO_SENDER", {true, false, false}},
                             RouteCase{"SERVER_MANAGER", "TO_OTHERS", {false, true, true}},
                             RouteCase{"SERVER_MANAGER", "TO_ALL", {true, true, true}},
                             RouteCase{"SERVER_MANAGER", "client_2", {false, true, false}},
                             // A result that names its own sender is routed relative to that sender.
                             RouteCase{"client_2", "TO_SENDER", {false, true, false}},
                             RouteCase{"client_2", "TO_OTHERS", {true, false, true}},
                             RouteCase{"client_3", "TO_ALL", {true, true, true}},
                             RouteCase{"client_3", "client_1", {true, false, false}},
                             // An addressee that is a player ID but not a client instance ID reaches nobody.
                             RouteCase{"SERVER_MANAGER", "2", {false, false, false}}));

// The server's own result in answer to each client in turn, against every addressee: "TO_SENDER" and
// "TO_OTHERS" follow whoever sent the incoming action.
TEST(ASLocalStream, EveryAddresseeAgainstEachIncomingSender) {
    const std::vector<std::string> clients{"client_1", "client_2", "client_3"};
    for (const std::string& sender : clients) {
        for (const std::string& to :
             {std::string("TO_SENDER"), std::string("TO_OTHERS"), std::string("TO_ALL"),
              std::string("client_1"), std::string("client_2"), std::string("client_3")}) {
            SCOPED_TRACE(sender + " -> " + to);
            // A new server for each of the 18 pairs: the dictionary refuses a second handler under
            // the same name, and deliveries of one pair would add to the counts of the next.
            ServerFixture fixture({"1", "2", "3"});
            ASInstance* server = fixture.mServer.get();
            server->GetASHandlerDict().AddHandler(
                "TurnStartAction", std::make_shared<ScriptedHandler>(
                                       server, ServerActionSetList{ServerActionSet(
                                                   "SERVER_MANAGER", Envelope("TurnStartAction", "1"), to)}));
            ASLocalStream stream;
            // A handled action may itself be addressed to "TO_INVALID"; only the addressee of the
            // handler's result matters for what is delivered.
            stream.DigestAction(ServerActionSet(sender, Envelope("TurnStartAction", "1"), "TO_INVALID"),
                                server);
            for (size_t client = 0; client < clients.size(); ++client) {
                // Works out the rule independently of the stream. With sender client_2 and
                // "TO_OTHERS" it is true for client_1 and client_3 and false for client_2; with a
                // client's own name as the addressee only the last comparison can match, for that
                // one client.
                const bool expected = to == "TO_ALL" || (to == "TO_SENDER" && clients[client] == sender) ||
                                      (to == "TO_OTHERS" && clients[client] != sender) ||
                                      to == clients[client];
                EXPECT_EQ(fixture.Delivered(client).size(), expected ? 1u : 0u) << clients[client];
            }
        }
    }
}

// The server manager is none of the clients, so "TO_SENDER" matches no client and "TO_OTHERS"
// excludes none.
TEST(ASLocalStream, ServerManagerSenderReachesNobodyForToSenderAndEveryoneForToOthers) {
    ServerFixture fixture({"1", "2"});
    ASInstance* server = fixture.mServer.get();
    ASLocalStream stream;
    // An unhandled NormalAction is relayed as it came.
    stream.DigestAction(
        ServerActionSet("SERVER_MANAGER", Envelope("PlayerDirectTurnEndAction", "1"), "TO_SENDER"), server);
    // Checked before the second action is digested, so the single deliveries counted further down
    // can only come from that second action.
    EXPECT_TRUE(fixture.Delivered(0).empty());
    EXPECT_TRUE(fixture.Delivered(1).empty());
    stream.DigestAction(
        ServerActionSet("SERVER_MANAGER", Envelope("PlayerDirectTurnEndAction", "1"), "TO_OTHERS"), server);
    EXPECT_EQ(fixture.Delivered(0).size(), 1u);
    EXPECT_EQ(fixture.Delivered(1).size(), 1u);
}

TEST(ASLocalStream, UnhandledActionIsRelayedToOthersUnchangedAndServerOnlyIsDropped) {
    ServerFixture fixture({"1", "2", "3"});
    ASInstance* server = fixture.mServer.get();
    ASLocalStream stream;
    // Kept in a variable so that the delivered JSON can be compared with it as a whole, the extra
    // content included.
    auto envelope = Envelope("PlayerDirectTurnEndAction", "2", nlohmann::ordered_json{{"Key", 5}});
    stream.DigestAction(ServerActionSet("client_2", envelope, "TO_OTHERS"), server);
    // An unhandled action addressed to "TO_INVALID" is dropped without an exception, whereas a
    // handler's result with that addressee raises.
    stream.DigestAction(
        ServerActionSet("client_2", Envelope("ClassicGameResultQueryAction", "2"), "TO_INVALID"), server);

    EXPECT_TRUE(fixture.Delivered(1).empty());
    // Index 1 is client_2, the sender, and is checked above. A size of exactly one here also
    // proves that the second, server-only action went to neither of the others.
    for (size_t client : {0u, 2u}) {
        auto delivered = fixture.Delivered(client);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0], envelope);
    }
}

TEST(ASLocalStream, ResultsReachEachAddresseeInListOrder) {
    ServerFixture fixture({"1", "2"});
    ASInstance* server = fixture.mServer.get();
    ServerActionSetList results{
        ServerActionSet("SERVER_MANAGER", Envelope("TurnStartAction", "first"), "TO_ALL"),
        ServerActionSet("SERVER_MANAGER", Envelope("TurnStartAction", "second"), "TO_ALL")};
    server->GetASHandlerDict().AddHandler("TurnStartAction",
                                          std::make_shared<ScriptedHandler>(server, results));
    // The incoming target "x" differs from both results, so a relay of the incoming envelope in
    // place of the results would show up in the comparison below.
    ASLocalStream().DigestAction(ServerActionSet("client_1", Envelope("TurnStartAction", "x")), server);
    for (size_t client : {0u, 1u}) {
        auto delivered = fixture.Delivered(client);
        // Must stop the test on failure, because the elements 0 and 1 are read next.
        ASSERT_EQ(delivered.size(), 2u);
        EXPECT_EQ(delivered[0]["TargetID"], "first");
        EXPECT_EQ(delivered[1]["TargetID"], "second");
    }
}

TEST(ASLocalStream, ResultAddressedToInvalidOrUnknownActionRaises) {
    ServerFixture fixture({"1"});
    ASInstance* server = fixture.mServer.get();
    ServerActionSetList results{
        ServerActionSet("SERVER_MANAGER", Envelope("TurnStartAction", "1"), "TO_INVALID")};
    server->GetASHandlerDict().AddHandler("TurnStartAction",
                                          std::make_shared<ScriptedHandler>(server, results));
    ASLocalStream stream;
    // Caught by hand rather than with EXPECT_THROW, because the text of the exception is checked
    // as well. FAIL returns from the test if nothing is thrown.
    try {
        stream.DigestAction(ServerActionSet("client_1", Envelope("TurnStartAction", "1")), server);
        FAIL() << "expected a QVException";
    } catch (const QVException& exception) {
        EXPECT_NE(std::string(exception.what()).find("Cannot handle returnAction: TurnStartAction"),
                  std::string::npos);
    }
    // No handler is registered for this name and the server does not know it as an action either,
    // so it is refused instead of being relayed.
    EXPECT_THROW(stream.DigestAction(ServerActionSet("client_1", Envelope("NoSuchActionAtAll", "1")), server),
                 QVException);
    QVExceptionWorker::RestException();
}

TEST(ASActionHandlerDict, DoubleRegistrationAndRemovalRaise) {
    ServerFixture fixture({"1"});
    ASInstance* server = fixture.mServer.get();
    ASActionHandlerDict& dict = server->GetASHandlerDict();
    dict.AddHandler("TurnStartAction", std::make_shared<ScriptedHandler>(server, ServerActionSetList{}));
    try {
        // A different handler object under the same name is refused too: the name is the key, not
        // the handler.
        dict.AddHandler("TurnStartAction", std::make_shared<ScriptedHandler>(server, ServerActionSetList{}));
        FAIL();
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(),
                     "Type TurnStartAction has already been registered into mASHandlerDict");
    }
    // Succeeds because the refused second registration left the first one in place. The removal
    // after it raises, which shows that only one entry was held.
    dict.RemoveHandler("TurnStartAction");
    try {
        dict.RemoveHandler("TurnStartAction");
        FAIL();
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(), "Type TurnStartAction has already been removed from mASHandlerDict");
    }
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace GameplayEngine::ServerTest
