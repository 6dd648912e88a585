/*
 * Pins down the JSON envelope of an action and the rules for turning one back into an object.
 * Actions are written with ToJson or ToJsonData, and envelopes are read through EngineActionAPIs,
 * which creates the class named under "Action" and lets it read "Content". Further tests cover the
 * strict typing of content values, what each routing kind allows for addressing, writing and
 * reading, and how an action puts itself into the instance's queues. Refusals are compared by
 * their message text, so changing a message in the engine also means changing the expectations
 * here.
 */
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/actions/EngineActionBase.h"
#include "engine/foundation/QVException.h"
#include "tests/engine/actions/ActionTestInstance.h"
#include "tests/engine/actions/TestActions.h"

namespace {

using namespace GameplayEngine;
using namespace GameplayEngine::Actions;
using ActionTest::ActionTestInstance;
using nlohmann::ordered_json;

// The message of the QVException that the call raises; fails the test when it raises none.
std::string QVMessageOf(const std::function<void()>& call) {
    // Only QVException is caught. Any other exception type leaves the helper and fails the test,
    // so using it also checks that errors arrive as the engine's own type.
    try {
        call();
    } catch (const QVException& error) {
        return error.what();
    }
    ADD_FAILURE() << "no QVException was raised";
    // The empty text lets the caller carry on; its search for a message fragment then fails too.
    return {};
}

TEST(EngineActionEnvelope, WritesTheFourKeysInOrderAsCompactText) {
    ActionTestInstance instance;
    auto action = std::make_shared<TestExampleRewardAction>("VSGameplayManager", &instance);
    action->Init("10001", 12);
    // Set directly, because writing an action does not stamp it: without this line the envelope
    // would carry -1.
    action->mGameTick = 42;

    // Comparing the exact text fixes the key order and the absence of spaces, and shows that the
    // bonus flag is written as the number 0 and the unset source tick as -1.
    EXPECT_EQ(action->ToJson(),
              R"({"Action":"TestExampleRewardAction","Tick":42,"TargetID":"VSGameplayManager",)"
              R"("Content":{"PlayerID":"10001","HPReward":12,"IsBonus":0,"SourceTick":-1}})");

    std::vector<std::string> keys;
    // ordered_json keeps keys in the order they were inserted, whereas the library's default json
    // type would sort them and put Content before TargetID.
    const ordered_json envelope = action->ToJsonData();
    for (const auto& item : envelope.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Action", "Tick", "TargetID", "Content"}));
}

// Readers can meet "Content" as an empty text instead of an object: that is what a class with
// nothing to write produces. A tick of -1 marks an action that was never stamped.
TEST(EngineActionEnvelope, ClassWithoutContentWritesTheEmptyTextAndAnUnstampedTick) {
    ActionTestInstance instance;
    auto action = std::make_shared<TestNoContentAction>("10001", &instance);
    EXPECT_EQ(action->ToJson(),
              R"({"Action":"TestNoContentAction","Tick":-1,"TargetID":"10001","Content":""})");
}

TEST(EngineActionEnvelope, BrokenUtf8InATextDoesNotBreakTheWriter) {
    ActionTestInstance instance;
    auto action = std::make_shared<TestExampleRewardAction>("m", &instance);
    // The byte E4 opens a three-byte UTF-8 sequence, but the text ends there. By default the JSON
    // library throws on such input when dumping, so the writer has to choose a more lenient error
    // handling.
    action->Init(std::string("ab\xE4", 3), 1);
    std::string text;
    EXPECT_NO_THROW(text = action->ToJson());
    // Only the intact start of the text is checked, which leaves open how the broken byte is
    // rendered.
    EXPECT_NE(text.find("\"PlayerID\":\"ab"), std::string::npos);
}

TEST(EngineActionEnvelope, RoundTripsThroughCreationFromJson) {
    ActionTestInstance instance;
    auto written = std::make_shared<TestExampleRewardAction>("VSGameplayManager", &instance);
    written->Init("10002", -7);
    written->mIsBonus = true;
    // Two to the power of 40 does not fit in 32 bits, so a reader that narrowed the value would be
    // caught.
    written->mSourceTick = 1LL << 40;
    written->mGameTick = 99;

    // The envelope goes through its text form, so both the writer and the parser are part of the
    // round trip.
    const ordered_json envelope = ordered_json::parse(written->ToJson());
    EngineActionPtr created = EngineActionAPIs::CreateActionFromJson(
        envelope, &instance, EngineActionAPIs::GetEnvelopeTick(envelope));
    // The cast proves that the name in the envelope led to the right class and not merely to some
    // action.
    auto* read = dynamic_cast<TestExampleRewardAction*>(created.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mTargetID, "VSGameplayManager");
    EXPECT_EQ(read->mGameTick, 99);
    EXPECT_EQ(read->mPlayerID, "10002");
    EXPECT_EQ(read->mHPReward, -7);
    EXPECT_TRUE(read->mIsBonus);
    EXPECT_EQ(read->mSourceTick, 1LL << 40);
    EXPECT_EQ(read->GetBaseGame(), &instance);
}

// What counts is the presence of the key, not its value: an empty text and an empty object each
// trigger one content read, and a missing key triggers none.
TEST(EngineActionEnvelope, ContentIsReadOnlyWhenTheKeyExists) {
    ActionTestInstance instance;
    struct Case {
        ordered_json envelope;
        int expectedInitCalls;
    };
    const std::vector<Case> cases = {
        {{{"Action", "TestNoContentAction"}, {"Tick", 3}, {"TargetID", "p"}}, 0},
        {{{"Action", "TestNoContentAction"}, {"Tick", 3}, {"TargetID", "p"}, {"Content", ""}}, 1},
        {{{"Action", "TestNoContentAction"}, {"TargetID", "p"}, {"Content", ordered_json::object()}}, 1},
    };
    for (const Case& c : cases) {
        EngineActionPtr action = EngineActionAPIs::CreateActionFromJson(c.envelope, &instance, -1);
        auto* probe = dynamic_cast<TestNoContentAction*>(action.get());
        ASSERT_NE(probe, nullptr) << c.envelope.dump();
        EXPECT_EQ(probe->mInitCalls, c.expectedInitCalls) << c.envelope.dump();
        // Two of the envelopes carry Tick 3, yet the action gets -1: the tick comes from the
        // argument of CreateActionFromJson, and callers that want the envelope's own tick must
        // pass it in.
        EXPECT_EQ(probe->mGameTick, -1) << c.envelope.dump();
    }
}

// Only an integer is accepted as a tick. A missing key, the text "17" and the number 1.5 all give
// -1 instead of an error, and the class name is not looked up, so X need not exist.
TEST(EngineActionEnvelope, TickOfTheEnvelopeAsCallersPassIt) {
    const std::vector<std::pair<ordered_json, std::int64_t>> cases = {
        {{{"Action", "X"}, {"Tick", 17}}, 17},
        {{{"Action", "X"}, {"Tick", 1LL << 40}}, 1LL << 40},
        {{{"Action", "X"}}, -1},
        {{{"Action", "X"}, {"Tick", "17"}}, -1},
        {{{"Action", "X"}, {"Tick", 1.5}}, -1},
    };
    for (const auto& [envelope, expected] : cases) {
        EXPECT_EQ(EngineActionAPIs::GetEnvelopeTick(envelope), expected) << envelope.dump();
    }
}

// An explicit null is tolerated, in contrast to a missing TargetID, which the next test expects to
// be refused.
TEST(EngineActionEnvelope, NullTargetReadsAsTheEmptyText) {
    ActionTestInstance instance;
    const ordered_json envelope = {{"Action", "TestNoContentAction"}, {"Tick", 1}, {"TargetID", nullptr}};
    EXPECT_EQ(EngineActionAPIs::CreateActionFromJson(envelope, &instance, 1)->mTargetID, "");
}

TEST(EngineActionEnvelope, MalformedEnvelopesAreRefusedWithAClearError) {
    ActionTestInstance instance;
    struct Case {
        ordered_json envelope;
        // A fragment of the message, enough to tell which check refused the envelope.
        std::string expectedText;
    };
    const std::vector<Case> cases = {
        {ordered_json::array(), "must be a JSON object"},
        {{{"Tick", 1}, {"TargetID", "p"}}, "\"Action\" must be the text"},
        {{{"Action", 5}, {"TargetID", "p"}}, "\"Action\" must be the text"},
        {{{"Action", "TestNoContentAction"}, {"Tick", 1}},
         "\"TargetID\" of TestNoContentAction must be a text"},
        {{{"Action", "TestNoContentAction"}, {"TargetID", 12}},
         "\"TargetID\" of TestNoContentAction must be a text"},
        // A name of no class, and the name of a routing kind, which is never created.
        {{{"Action", "NoSuchAction"}, {"TargetID", "p"}},
         "no action class GameplayEngine.Actions.NoSuchAction"},
        {{{"Action", "NormalAction"}, {"TargetID", "p"}},
         "no action class GameplayEngine.Actions.NormalAction"},
        {{{"Action", ""}, {"TargetID", "p"}}, "no action class GameplayEngine.Actions."},
    };
    for (const Case& c : cases) {
        // Each message must contain both the common prefix and the fragment of its case. The case
        // with the empty name shows how the lookup works: the namespace is put in front of the
        // name, which leaves "GameplayEngine.Actions." with nothing after the dot.
        const std::string message =
            QVMessageOf([&] { EngineActionAPIs::CreateActionFromJson(c.envelope, &instance, -1); });
        EXPECT_NE(message.find("Refused action envelope: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.expectedText), std::string::npos) << c.envelope.dump() << " -> " << message;
    }
}

// A class may read its content with the JSON library's own accessors, which throw the library's
// exceptions. Those must be turned into a QVException that names the class, or callers catching
// only engine errors would miss them.
TEST(EngineActionEnvelope, ContentReadWithPlainJsonAccessorsBecomesTheEngineRefusal) {
    ActionTestInstance instance;
    const ordered_json envelope = {
        {"Action", "TestLooseReaderAction"}, {"TargetID", "p"}, {"Content", {{"Value", "seven"}}}};
    const std::string message =
        QVMessageOf([&] { EngineActionAPIs::CreateActionFromJson(envelope, &instance, -1); });
    EXPECT_NE(message.find("the content of TestLooseReaderAction cannot be read"), std::string::npos)
        << message;
}

TEST(EngineActionEnvelope, InitFromJsonRefusesTextThatIsNotJson) {
    ActionTestInstance instance;
    auto action = std::make_shared<TestExampleRewardAction>("m", &instance);
    // The text breaks off after the key, so parsing fails before any field can be read.
    EXPECT_NE(QVMessageOf([&] { action->InitFromJson("{\"Content\": "); }).find("not JSON"),
              std::string::npos);
    // This envelope has neither Tick nor TargetID: filling an existing action needs only the
    // content, since its target was given at construction.
    action->InitFromJson(R"({"Action":"TestExampleRewardAction","Content":{"PlayerID":"a","HPReward":2}})");
    EXPECT_EQ(action->mPlayerID, "a");
    EXPECT_EQ(action->mHPReward, 2);
}

TEST(EngineActionEnvelope, StandInWritesTheClassItStandsForSoTheReaderCreatesThatClass) {
    ActionTestInstance instance;
    auto standIn = std::make_shared<TestStandInAction>("VSGameplayManager", &instance);
    const ordered_json envelope = standIn->ToJsonData();
    EXPECT_EQ(envelope["Action"], "TestExampleRewardAction");

    EngineActionPtr created = EngineActionAPIs::CreateActionFromJson(envelope, &instance, -1);
    auto* read = dynamic_cast<TestExampleRewardAction*>(created.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mPlayerID, "stand-in");
    EXPECT_EQ(read->mHPReward, 4);
}

// ---- strict typing of content ----

struct ContentCase {
    // Becomes part of the generated test name, so it has to be unique within the suite and made of
    // letters and digits.
    const char* name;
    ordered_json content;
    // Empty when the content must be accepted.
    std::string refusedText;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure output; without it the
// parameter would be printed as raw bytes.
void PrintTo(const ContentCase& c, std::ostream* out) {
    *out << c.name;
}

class EngineActionContentTyping : public ::testing::TestWithParam<ContentCase> {};

TEST_P(EngineActionContentTyping, RefusesWrongKindsAndAcceptsTheRightOnes) {
    ActionTestInstance instance;
    const ContentCase& c = GetParam();
    const ordered_json envelope = {
        {"Action", "TestExampleRewardAction"}, {"Tick", 5}, {"TargetID", "m"}, {"Content", c.content}};
    if (c.refusedText.empty()) {
        // An accepted case passes as soon as creation does not throw; the values read are checked
        // in other tests.
        EXPECT_NO_THROW(EngineActionAPIs::CreateActionFromJson(envelope, &instance, 5));
        return;
    }
    const std::string message =
        QVMessageOf([&] { EngineActionAPIs::CreateActionFromJson(envelope, &instance, 5); });
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(message.rfind("Malformed TestExampleRewardAction envelope: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.refusedText), std::string::npos) << message;
}

// The number cases sit on the borders. 1LL << 32 is 4294967296, above the 32-bit maximum of
// 2147483647, and is therefore reported as a long, while -2147483648 and 2147483647 themselves
// pass. 18446744073709551615 fits only an unsigned 64-bit type and is refused for a long field.
// 1.0 is refused as well, because the JSON type decides and not whether the value is whole. An
// empty text as content, fine for a class without content, is refused for one that has fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineActionContentTyping,
    ::testing::Values(
        ContentCase{
            "IntAsText", {{"PlayerID", "p"}, {"HPReward", "12"}}, "\"HPReward\" must be an int, got string"},
        ContentCase{
            "IntAsDouble", {{"PlayerID", "p"}, {"HPReward", 1.5}}, "\"HPReward\" must be an int, got double"},
        ContentCase{
            "IntBeyond32Bits", {{"PlayerID", "p"}, {"HPReward", 1LL << 32}}, "must be an int, got long"},
        ContentCase{"IntAsBool", {{"PlayerID", "p"}, {"HPReward", true}}, "must be an int, got bool"},
        ContentCase{"TextAsInt", {{"PlayerID", 7}, {"HPReward", 1}}, "\"PlayerID\" must be a text, got int"},
        ContentCase{"RequiredMissing", {{"PlayerID", "p"}}, "the required key \"HPReward\" is missing"},
        ContentCase{"RequiredNull", {{"PlayerID", "p"}, {"HPReward", nullptr}}, "\"HPReward\" is missing"},
        ContentCase{"FlagAsBool", {{"PlayerID", "p"}, {"HPReward", 1}, {"IsBonus", true}}, "must be a flag"},
        ContentCase{"LongAsDouble", {{"PlayerID", "p"}, {"HPReward", 1}, {"SourceTick", 1.0}}, "got double"},
        ContentCase{"LongBeyond64Bits",
                    {{"PlayerID", "p"}, {"HPReward", 1}, {"SourceTick", 18446744073709551615ULL}},
                    "beyond 64 bits"},
        ContentCase{"ContentAsText", "", "\"Content\" must be an object, got string"},
        ContentCase{"ContentAsArray", ordered_json::array(), "\"Content\" must be an object, got array"},
        ContentCase{"Int32Limits", {{"PlayerID", "p"}, {"HPReward", -2147483648LL}}, ""},
        ContentCase{"UnsignedSmall", {{"PlayerID", "p"}, {"HPReward", 5u}}, ""},
        ContentCase{"OptionalsAbsent", {{"PlayerID", "p"}, {"HPReward", 2147483647}}, ""},
        ContentCase{"LongInLongField", {{"PlayerID", "p"}, {"HPReward", 0}, {"SourceTick", 1LL << 40}}, ""}),
    [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

// Any integer is accepted as a flag, but only 1 means true: the value 2 is read without an error
// and gives false.
TEST(EngineActionContentFlags, FlagsAreIntegersTrueOnlyWhenOne) {
    ActionTestInstance instance;
    for (const auto& [value, expected] :
         std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}}) {
        const ordered_json envelope = {{"Action", "TestExampleRewardAction"},
                                       {"TargetID", "m"},
                                       {"Content", {{"PlayerID", "p"}, {"HPReward", 1}, {"IsBonus", value}}}};
        auto action = std::dynamic_pointer_cast<TestExampleRewardAction>(
            EngineActionAPIs::CreateActionFromJson(envelope, &instance, -1));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->mIsBonus, expected) << value;
    }
}

// ---- routing kinds ----

struct KindCase {
    const char* name;
    // A factory and not a finished action, because the action needs the instance that the running
    // test creates.
    std::function<EngineActionPtr(IGameplayInstance*)> make;
    // The addressee, or the text of the exception asking for it raises.
    std::string addressee;
    // Decides how addressee is read: as the returned value when false, as the full exception text
    // when true.
    bool addresseeThrows;
    // Empty when the kind writes its content; else the text of the writer's exception.
    std::optional<std::string> writeRefusal;
    // Empty when the kind reads its content; else the text of the reader's exception.
    std::optional<std::string> readRefusal;
};

// Starts the text of every QVNotImplementedException expected here. On its own it is the complete
// message, as for writing and reading the client-internal kind.
const std::string NOT_IMPLEMENTED = "QVNotImplementedException! ";

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

class EngineActionRoutingKinds : public ::testing::TestWithParam<KindCase> {};

// Puts one action of each kind through three questions: whom it is sent to, whether it can be
// written, and whether it can be created from an envelope. The answers are independent, so a kind
// may write but refuse to read, or the reverse.
TEST_P(EngineActionRoutingKinds, AddresseeWriterAndReaderFollowTheKind) {
    ActionTestInstance instance;
    const KindCase& c = GetParam();
    EngineActionPtr action = c.make(&instance);

    if (c.addresseeThrows) {
        try {
            action->GetSendToClientID();
            ADD_FAILURE() << "GetSendToClientID should refuse";
        } catch (const QVNotImplementedException& error) {
            // The text is compared in full, including the class name at its end, which shows that
            // the message names the concrete class and not just its kind.
            EXPECT_EQ(std::string(error.what()), c.addressee);
        }
    } else {
        EXPECT_EQ(action->GetSendToClientID(), c.addressee);
    }

    if (c.writeRefusal) {
        try {
            action->ToJson();
            ADD_FAILURE() << "ToJson should refuse";
        } catch (const QVNotImplementedException& error) {
            EXPECT_EQ(std::string(error.what()), *c.writeRefusal);
        }
    } else {
        // The value 3 is what a freshly made test action writes, since nothing here changes it
        // after creation.
        EXPECT_EQ(action->ToJsonData()["Content"], ordered_json({{"Value", 3}}));
    }

    // The envelope is built by hand from the class name, so reading can also be tested for kinds
    // that refuse to write.
    const std::string name = action->GetClassName();
    const ordered_json envelope = {
        {"Action", name}, {"Tick", 8}, {"TargetID", "p"}, {"Content", {{"Value", 11}}}};
    if (c.readRefusal) {
        try {
            EngineActionAPIs::CreateActionFromJson(envelope, &instance, 8);
            ADD_FAILURE() << "reading should refuse";
        } catch (const QVNotImplementedException& error) {
            EXPECT_EQ(std::string(error.what()), *c.readRefusal);
        }
    } else {
        EngineActionPtr read = EngineActionAPIs::CreateActionFromJson(envelope, &instance, 8);
        EXPECT_EQ(read->GetClassName(), name);
        EXPECT_EQ(read->mGameTick, 8);
    }
}

// Covers the classes whose constructor takes a target and an instance. The turn phase report takes
// only an instance and therefore has its own lambda in the table below.
template <class T>
std::function<EngineActionPtr(IGameplayInstance*)> Maker() {
    return [](IGameplayInstance* instance) { return std::make_shared<T>("p", instance); };
}

// In short, the client-internal kind can be neither written nor read, the to-server kinds are
// written but not read, and the from-server kind is read but not written. The broadcast, normal
// and server-check kinds do both and address TO_OTHERS. Being sent to no client is not an error
// for the to-server kinds: they return TO_INVALID, while the client-internal and from-server kinds
// throw.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineActionRoutingKinds,
    ::testing::Values(
        KindCase{"ClientInternal", Maker<TestClientInternalAction>(),
                 NOT_IMPLEMENTED +
                     "Should not call GetSendToClientID on ClientInternalAction: TestClientInternalAction",
                 true, NOT_IMPLEMENTED, NOT_IMPLEMENTED},
        KindCase{"ToServerOnly", Maker<TestToServerOnlyAction>(), "TO_INVALID", false, std::nullopt,
                 NOT_IMPLEMENTED + "Should not recieve ToServerOnlyAction: TestToServerOnlyAction"},
        KindCase{
            "RecieveFromServer", Maker<TestRecieveFromServerAction>(),
            NOT_IMPLEMENTED +
                "Should not call GetSendToClientID on RecieveFromServerAction: TestRecieveFromServerAction",
            true, NOT_IMPLEMENTED + "Should not create RecieveFromServerAction: TestRecieveFromServerAction",
            std::nullopt},
        KindCase{"BroadCastOnly", Maker<TestBroadCastOnlyAction>(), "TO_OTHERS", false, std::nullopt,
                 std::nullopt},
        KindCase{"Normal", Maker<TestNormalAction>(), "TO_OTHERS", false, std::nullopt, std::nullopt},
        KindCase{"ServerCheck", Maker<TestServerCheckAction>(), "TO_OTHERS", false, std::nullopt,
                 std::nullopt},
        KindCase{
            "TurnPhaseInfo",
            [](IGameplayInstance* instance) { return std::make_shared<TestTurnPhaseInfoAction>(instance); },
            "TO_INVALID", false, std::nullopt,
            NOT_IMPLEMENTED + "Should not recieve ToServerOnlyAction: TestTurnPhaseInfoAction"}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// The report's constructor has no target parameter, so the target must come from the class itself.
// DerivesFrom takes full names with the namespace, unlike the short names in envelopes.
TEST(EngineActionRoutingKindsExtra, TurnPhaseReportsTargetTheInfoComponentAndCountAsToServerOnly) {
    ActionTestInstance instance;
    auto report = std::make_shared<TestTurnPhaseInfoAction>(&instance);
    EXPECT_EQ(report->mTargetID, "TurnPhaseInfo");
    EXPECT_TRUE(ActionRegistry::DerivesFrom("GameplayEngine.Actions.TestTurnPhaseInfoAction",
                                            "GameplayEngine.Actions.ToServerOnlyAction"));
    EXPECT_TRUE(ActionRegistry::DerivesFrom("GameplayEngine.Actions.TestTurnPhaseInfoAction",
                                            "GameplayEngine.Actions.TurnPhaseInfoActionBase"));
    // The counter-check: an unrelated class must not count as to-server, or the two checks above
    // would prove nothing.
    EXPECT_FALSE(ActionRegistry::DerivesFrom("GameplayEngine.Actions.TestNormalAction",
                                             "GameplayEngine.Actions.ToServerOnlyAction"));
}

// ---- queueing from the action ----

TEST(EngineActionQueueing, BroadcastStampsTheCurrentTickAndLocalDigestDoesNot) {
    ActionTestInstance instance;
    // The tick must differ from the unstamped -1, so that a stamp can be told from its absence.
    instance.Clock().SetTick(17);
    auto local = std::make_shared<TestNormalAction>("p", &instance);
    auto sent = std::make_shared<TestNormalAction>("p", &instance);
    local->NeedClientDigest();
    sent->NeedClientDigest();
    // The action is already waiting in the client queue when this stamps it, and the same object
    // now waits in both queues.
    sent->NeedServerBroadcast();
    EXPECT_EQ(local->mGameTick, -1);
    EXPECT_EQ(sent->mGameTick, 17);
    // Nothing digests the queues in this test, so the counts are simply the calls made: two local
    // digests and one broadcast.
    EXPECT_EQ(instance.Queues().PendingClientActionCount(), 2u);
    EXPECT_EQ(instance.Queues().PendingToServerActionCount(), 1u);
}

// The queues need shared ownership of an action, and an object on the stack has no shared pointer
// to hand out. Both calls must report this as a QVException whose message points to
// std::make_shared.
TEST(EngineActionQueueing, AnActionNotHeldBySharedPointerIsRefusedNotCrashed) {
    ActionTestInstance instance;
    TestNormalAction onTheStack("p", &instance);
    EXPECT_NE(QVMessageOf([&] { onTheStack.NeedClientDigest(); }).find("std::make_shared"),
              std::string::npos);
    EXPECT_NE(QVMessageOf([&] { onTheStack.NeedServerBroadcast(); }).find("std::make_shared"),
              std::string::npos);
    // The refusal has to come before anything is queued, since a leftover entry would refer to an
    // object that dies with this scope.
    EXPECT_EQ(instance.Queues().PendingClientActionCount(), 0u);
}

} // namespace
