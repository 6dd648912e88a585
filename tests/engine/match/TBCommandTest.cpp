// Command-list files, the commands they make, and what the commands do to a headless instance.

#include "engine/match/TBCommand.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/ActionListener.h"
#include "engine/actions/CardActions.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/ResultActions.h"
#include "engine/actions/TurnActions.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/TBCommmandParser.h"
#include "tests/support/FailureText.h"
#include "tests/support/HeadlessInstance.h"
#include "tests/support/TempDataFolder.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

using PalaceTest::FailureText;

// Binary mode keeps "\n" and "\r\n" as the cases spell them, so the line numbers expected in
// messages fit the bytes on disk. The stream is a temporary that closes at the end of its
// statement, so the text is flushed before the path is handed back.
std::string WriteFile(PalaceTest::TempDataFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = folder.FilePath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// ---- reading files ----

struct FormCase {
    const char* mName;
    const char* mText;
    // Holds one entry per command made, not per record in the text. The three vectors run in
    // parallel and the test checks the list's size against this one alone, so a new case must give
    // all three the same length.
    std::vector<std::string> mClasses;
    std::vector<int> mIndices;
    std::vector<int64_t> mTimestamps;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// output instead of the raw bytes of the struct.
void PrintTo(const FormCase& value, std::ostream* out) {
    *out << value.mName;
}

class TBCommandFileForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(TBCommandFileForms, EachRecordBecomesItsCommandWithItsOwnIndexAndTimestamp) {
    const FormCase& form = GetParam();
    TBCommandList list = TBCommmandParser::ParseCommandText(form.mText, form.mName);
    // ASSERT rather than EXPECT: with a wrong count the loop below would index past the end of the
    // expected vectors.
    ASSERT_EQ(list.size(), form.mClasses.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->GetClassName(), form.mClasses[i]) << i;
        EXPECT_EQ(list[i]->Index(), form.mIndices[i]) << i;
        EXPECT_EQ(list[i]->Timestamp(), form.mTimestamps[i]) << i;
    }
}

// The lambda at the end turns mName into the last part of the test's name, so names must be unique
// within the suite and made of letters, digits and underscores. In the "array" case the middle
// record makes no command, yet the next one still has index 2, not 1.
INSTANTIATE_TEST_SUITE_P(
    Forms, TBCommandFileForms,
    ::testing::Values(
        // An array is read whole even across line breaks; an unknown type makes nothing, and the records
        // after it keep their own positions and timestamps.
        FormCase{"array",
                 "[{\"Timestamp\": 100, \"Type\": \"Call\", \"Content\": {\"Call\": \"OnUpdateFlush\",\n"
                 "  \"TargetID\": \"All\"}},\n"
                 " {\"Type\": \"Comment\", \"Content\": {}},\n"
                 " {\"Timestamp\": 130, \"Type\": \"Wait\", \"Content\": {\"TimeMS\": 5}}]",
                 {"CallCommand", "WaitCommand"},
                 {0, 2},
                 {100, 130}},
        // Lines without "{" are skipped and are not counted; a missing timestamp is -1; a 64-bit one stays.
        FormCase{
            "lines",
            "# recorded match\n"
            "\n"
            "{\"Timestamp\": 5000000000, \"Type\": \"Action\", \"Content\": {\"Action\": \"X\"}}\r\n"
            "-- note --\n"
            "{\"Type\": \"Check\", \"Content\": {}}\n"
            "{\"Type\": \"SetAttribute\", \"Content\": {\"TargetID\": \"UIInstructor\", \"Content\": {}}}",
            {"ActionCommand", "CheckCommand", "SetAttributeCommand"},
            {0, 1, 2},
            {5000000000LL, -1, -1}},
        FormCase{"empty", "", {}, {}, {}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.mName); });

struct MalformedCase {
    const char* mName;
    const char* mText;
    // Text that must follow the file path directly in the message. It starts with the colon and
    // line number, so ":3: ..." also pins down which line is blamed.
    const char* mExpectedPiece;
};

void PrintTo(const MalformedCase& value, std::ostream* out) {
    *out << value.mName;
}

class TBCommandMalformedFiles : public ::testing::TestWithParam<MalformedCase> {};

// Parses a broken file through the path-based entry point and checks two results: the message, and
// the shared command list that a failed parse leaves behind.
TEST_P(TBCommandMalformedFiles, FailWithAMessageNamingTheFileAndTheLineAndLeaveTheListEmpty) {
    PalaceTest::TempDataFolder folder;
    // Puts one valid command into the shared list first. Without it the final check for an empty
    // list could pass merely because nothing had ever been stored there.
    TBCommand::SetTestbedCommandList(
        TBCommmandParser::ParseCommandText("{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 1}}", "previous"));
    const std::string path = WriteFile(folder, "CommandList.txt", GetParam().mText);

    const std::string text = FailureText([&] { TBCommmandParser::ParseCommandList(path); });

    // Path and piece are joined before the search, so a message that holds both but with other
    // text between them fails. The streamed text shows what was thrown.
    EXPECT_NE(text.find(path + GetParam().mExpectedPiece), std::string::npos) << text;
    EXPECT_TRUE(TBCommand::GetTestbedCommandList()->empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, TBCommandMalformedFiles,
    ::testing::Values(
        MalformedCase{
            "BrokenLine",
            "{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 1}}\n\n{\"Type\": \"Call\", \"Content\": {\n",
            ":3: the record is not valid JSON"},
        MalformedCase{"ContentNotObject", "{\"Type\": \"Call\", \"Content\": 7}",
                      ":1: the Call record needs"},
        MalformedCase{"TimestampFraction", "x\n{\"Timestamp\": 1.5, \"Type\": \"Call\", \"Content\": {}}",
                      ":2: the record's \"Timestamp\" must be a whole number"},
        MalformedCase{"RecordNotObject", "[{\"Type\": \"Wait\", \"Content\": {}},\n 3]", ":2: record 1: "},
        MalformedCase{"BrokenArray", "[{\"Type\": \"Wait\",\n \"Content\": {}},\n ]",
                      ":3: the command list is"},
        MalformedCase{"ToServerWithoutFrom", "{\"Type\": \"ToServerAction\", \"Content\": {}}",
                      ":1: the ToServerAction record needs a text \"From\""}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.mName); });

// ---- checked reading: test-bed scripts and replays ----

struct CheckedCase {
    const char* mName;
    // An owning string, unlike in the tables above, because some cases are built by concatenation;
    // a plain pointer into such a temporary would dangle once the table is made.
    std::string mText;
    // Passed on as the second argument of ReadCheckedCommandList. True applies the replay rule
    // that only Call and Action records may appear; false reads the text as a test-bed script,
    // where a Wait record is allowed.
    bool mReplay;
    const char* mExpectedPiece;
};

void PrintTo(const CheckedCase& value, std::ostream* out) {
    *out << value.mName;
}

class TBCommandCheckedFiles : public ::testing::TestWithParam<CheckedCase> {};

// A script that would fail only when its match reaches the broken record (or never) is refused at load,
// before anything starts, naming the file and the line.
TEST_P(TBCommandCheckedFiles, AreRefusedAtLoadNamingTheFileAndTheLine) {
    PalaceTest::TempDataFolder folder;
    const std::string path = WriteFile(folder, "CommandList.txt", GetParam().mText);
    // Only reading happens inside the lambda. No instance is created and no command is parsed or
    // digested, so the failure can come from nothing but the load-time checks.
    const std::string text =
        FailureText([&] { TBCommmandParser::ReadCheckedCommandList(path, GetParam().mReplay); });
    EXPECT_NE(text.find(path + GetParam().mExpectedPiece), std::string::npos) << text;
}

const char* const SET_UP_RECORD =
    "{\"Type\": \"Action\", \"Content\": {\"Action\": \"MatchInitAction\", \"Tick\": 0, \"TargetID\": "
    "\"ClassicGameplayManager\", \"Content\": {\"PlayerList\": [{\"playerID\": 100, \"cardList\": "
    "[{\"Type\": \"DefaultCard\", \"Level\": 1, \"Index\": 3}]}]}}}\n";

// Each text has one fault for the checker to find. The two timestamp cases sit at the ends of the
// 64-bit range: -9223372036854775807 is one above the smallest value and 9223372036854775807 is
// the largest, so both parse as integers and must be refused by the tick range. DeepRecord nests
// 3000 arrays against a limit of 64. Messages about the whole file, as in Empty, start with ": "
// and carry no line number.
INSTANTIATE_TEST_SUITE_P(
    Files, TBCommandCheckedFiles,
    ::testing::Values(
        CheckedCase{"WaitInAReplay",
                    std::string(SET_UP_RECORD) + "{\"Type\": \"Wait\", \"Content\": {\"TimeMS\": 5}}\n", true,
                    ":2: a replay holds only Call and Action records, got a Wait record"},
        CheckedCase{"UnknownTypeInAReplay",
                    std::string(SET_UP_RECORD) + "{\"Type\": \"Note\", \"Content\": {}}\n", true,
                    ":2: a replay holds only Call and Action records, got a Note record"},
        CheckedCase{"Empty", "", false, ": the command list holds no record"},
        CheckedCase{"Garbage", "this is not\na command list\n", false, ": the command list holds no record"},
        CheckedCase{
            "UnknownTypesOnly", "{\"Type\": \"Note\", \"Content\": {}}\n{\"Type\": \"Memo\"}\n", false,
            ": the command list holds 2 records, none of a known type (the first is of type \"Note\")"},
        CheckedCase{"UnknownOperation",
                    "{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnNothing\", \"TargetID\": \"All\"}}\n",
                    false, ":1: the Call record names the unknown operation OnNothing"},
        CheckedCase{"SupportMarkNotABool",
                    "{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnTurnEndClicked\", \"TargetID\": "
                    "\"100_TurnEndButton\", \"ComputerSupport\": \"yes\"}}\n",
                    true, ":1: the Call record's \"ComputerSupport\" must be true or false, got \"yes\""},
        CheckedCase{"GeneratorStateNotFourWords",
                    "{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnTurnEndClicked\", \"TargetID\": "
                    "\"100_TurnEndButton\", \"ComputerSupport\": true, \"RandState\": [1, 2, -3, 4]}}\n",
                    true,
                    ":1: the Call record's \"RandState\" must be four whole numbers from 0 to 4294967295"},
        CheckedCase{"TargetNotText",
                    "{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnCardSelected\", \"TargetID\": 7}}\n",
                    false, ":1: the Call record needs a text \"TargetID\""},
        CheckedCase{"NegativeCardID",
                    "x\n{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnCardSelected\", \"TargetID\": "
                    "\"Card_-4\"}}\n",
                    false, ":2: the Call record's \"TargetID\" names the card \"Card_-4\""},
        CheckedCase{
            "NegativeCardIndex",
            "{\"Type\": \"Action\", \"Content\": {\"Action\": \"AddCardAction\", \"TargetID\": \"100\", "
            "\"Content\": {\"CardList\": [{\"Type\": \"DefaultCard\", \"Index\": -1}]}}}\n",
            false, ":1: a card's \"Index\" must be a whole number from 0"},
        CheckedCase{
            "UnknownCard",
            "{\"Type\": \"Action\", \"Content\": {\"Action\": \"AddCardAction\", \"TargetID\": \"100\", "
            "\"Content\": {\"CardList\": [{\"Type\": \"JokerCard\", \"Index\": 1}]}}}\n",
            false, ":1: a card names the class \"JokerCard\""},
        CheckedCase{
            "TextPlayerID",
            "{\"Type\": \"Action\", \"Content\": {\"Action\": \"MatchInitAction\", \"TargetID\": \"x\", "
            "\"Content\": {\"PlayerList\": [{\"playerID\": \"Alice\"}]}}}\n",
            false, ":1: \"playerID\" must be a decimal player ID, got \"Alice\""},
        CheckedCase{
            "UnknownAction",
            "{\"Type\": \"Action\", \"Content\": {\"Action\": \"NoSuchAction\", \"TargetID\": \"100\"}}\n",
            false, ":1: the Action record names the unknown action class NoSuchAction"},
        CheckedCase{
            "NegativeTimestamp",
            "{\"Timestamp\": -9223372036854775807, \"Type\": \"Wait\", \"Content\": {\"TimeMS\": 1}}\n",
            false, ":1: the record's \"Timestamp\" must be a tick from 0 to"},
        CheckedCase{"HugeTimestamp",
                    "{\"Timestamp\": 1, \"Type\": \"Wait\", \"Content\": {}}\n"
                    "{\"Timestamp\": 9223372036854775807, \"Type\": \"Wait\", \"Content\": {}}\n",
                    false, ":2: the record's \"Timestamp\" must be a tick from 0 to"},
        CheckedCase{"WaitForNothing", "{\"Type\": \"Wait\", \"Content\": {\"WaitForAction\": \"Nothing\"}}\n",
                    false, ":1: the Wait record waits for \"Nothing\", which is no action class"},
        CheckedCase{"DeepRecord",
                    "{\"Type\": \"Call\", \"Content\": " + std::string(3000, '[') + std::string(3000, ']') +
                        "}\n",
                    false, ":1: the JSON is nested deeper than 64 levels"}),
    [](const ::testing::TestParamInfo<CheckedCase>& info) { return std::string(info.param.mName); });

// Reads the same two kinds of record in both orders. Either order is accepted; the summary is what
// tells the caller whether the set-up record came before the first call.
TEST(TBCommandParserTest, AReplayOfCallAndActionRecordsReadsAndSaysWhetherItsSetUpComesFirst) {
    PalaceTest::TempDataFolder folder;
    const std::string path = WriteFile(
        folder, "CommandList.txt",
        std::string(SET_UP_RECORD) +
            "{\"Timestamp\": 40, \"Type\": \"Call\", \"Content\": {\"Call\": \"OnServerQueueFlush\", "
            "\"TargetID\": \"All\", \"Args\": []}}\n");
    TBCommmandParser::ScriptSummary summary;
    const TBCommandList list = TBCommmandParser::ReadCheckedCommandList(path, true, &summary);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(summary.mHasSetUp);
    EXPECT_TRUE(summary.mSetUpBeforeFirstCall);
    EXPECT_EQ(summary.mFirstCallWhere, path + ":2");

    const std::string late = WriteFile(
        folder, "Late.txt",
        "{\"Type\": \"Call\", \"Content\": {\"Call\": \"OnServerQueueFlush\", \"TargetID\": \"All\"}}\n" +
            std::string(SET_UP_RECORD));
    // The summary object is reused on purpose or not, it still holds true from the first read, so
    // the expectation below also requires the reader to overwrite the old flag.
    TBCommmandParser::ReadCheckedCommandList(late, true, &summary);
    EXPECT_FALSE(summary.mSetUpBeforeFirstCall);
}

// No line number appears in this message because no text was read. The comparison is exact, so the
// wording is part of what the test fixes.
TEST(TBCommandParserTest, AFileThatCannotBeReadNamesItself) {
    EXPECT_EQ(FailureText([] { TBCommmandParser::ParseCommandList("/nonexistent/CommandList.txt"); }),
              "Cannot read the command list /nonexistent/CommandList.txt");
}

// ---- component checks ----

TEST(NeedCheckComponentTest, KeepsTextsTruthValuesIntegersAndJsonAndRefusesEveryOtherValue) {
    // ordered_json keeps members in the order they were written, which lets the test compare the
    // kept attributes as one dumped string. "TargetID" becomes propertyID, and the members of
    // "Content" become the attributes.
    NeedCheckComponent check(ordered_json::parse(
        R"({"TargetID": "Seat", "Content": {"mName": "a", "mOn": true, "mCount": 3,
            "Fn": {"IsAbove": [1]}, "mList": [1, 2]}})"));
    EXPECT_EQ(check.propertyID, "Seat");
    EXPECT_EQ(check.GetValidateAttributeDict().dump(),
              R"({"mName":"a","mOn":true,"mCount":3,"Fn":{"IsAbove":[1]},"mList":[1,2]})");

    // One value for each refused kind: a fraction, an integer too big for 32 bits (5000000000
    // against a maximum of 2147483647), and null. The constructor itself throws, so no half-filled
    // check can exist.
    for (const char* refused : {"1.5", "5000000000", "null"}) {
        const ordered_json content = ordered_json::parse(std::string("{\"TargetID\": \"Seat\", \"Content\": "
                                                                     "{\"mValue\": ") +
                                                         refused + "}}");
        EXPECT_EQ(FailureText([&] { NeedCheckComponent{content}; }), "Unexpected jData value!") << refused;
    }
    EXPECT_NE(FailureText([] { NeedCheckComponent{ordered_json::parse(R"({"Content": {}})")}; }), "");
}

TEST(NeedCheckComponentTest, CodeBuiltChecksNameTheirComponentAndValues) {
    // The count 2 ends up as the single argument of a named check function, in the shape {"Fn":
    // {name: [2]}}, the same form the "Fn" member of a file's record has.
    PresentCardPhaseCountCheckCommand present(2);
    EXPECT_EQ(present.propertyID, "InGameStatus");
    EXPECT_EQ(present.GetValidateAttributeDict().dump(),
              R"({"Fn":{"CheckOwnerPresentCardPhaseCounter":[2]}})");
}

// ---- commands against a headless instance ----

class TBCommandInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PalaceTest::HeadlessOptions options;
        options.mID = "TBCmd";
        // Without an engine thread the test thread does the dispatching itself, so the exact queue
        // counts expected below cannot shift between a send and its check.
        options.mStartThread = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
    }
    // The fixture gives up its own shared pointer first, so that it no longer holds the instance
    // when the headless instances are deleted.
    void TearDown() override {
        mInstance.reset();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    // Turns one JSON record into a command bound to the fixture's instance, with index 7 and list
    // name "Default". The record must be of a known type: an unknown one adds nothing, and front()
    // needs an element. EXPECT is used because ASSERT cannot return from a non-void function.
    TBCommandPtr Make(const std::string& record) {
        TBCommandList list;
        TBCommmandParser::AddInfoToCmdList(list, ordered_json::parse(record), 7, "Default");
        EXPECT_EQ(list.size(), 1u);
        list.front()->SetGameplayInstance(mInstance.get());
        return list.front();
    }

    // Parse must come before Digest, because it fills in what Digest works from. An exception from
    // either step passes through here, so FailureText around a Run catches both.
    void Run(const TBCommandPtr& command) {
        command->Parse();
        command->Digest();
    }

    // Builds an action for the instance and brings it to the to-server queue. The broadcast mark
    // has to be set before DispatchThreadActions runs, since the dispatch is what carries the
    // action on to the queue the checks read.
    template <class T>
    void Send(const std::string& target) {
        auto action = std::make_shared<T>(target, mInstance.get());
        action->NeedServerBroadcast();
        mInstance->GetActionManager()->DispatchThreadActions();
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
};

TEST_F(TBCommandInstanceTest, AServerQueueCheckLeavesOutPhaseInfoTurnReportsAndPileMoves) {
    Send<Actions::PhaseStartAction>("Phase");
    Send<Actions::OwnerTurnReportAction>("100");
    Send<Actions::CardPileMoveAction>("Pile");
    // Three actions are queued by now, yet an empty expected list passes: the check skips these
    // three classes before it compares counts.
    Run(Make(R"({"Type": "Check", "Content": {"ServerQueue": []}})"));

    Send<Actions::ClassicGameStateChange>("ClassicGameplayManager");
    // A fourth action, of a class that is not skipped, must be listed. "RANDOM" as TargetID
    // accepts whatever target the action has; the check after this one names the real target and
    // passes too.
    Run(Make(R"({"Type": "Check", "Content": {"ServerQueue": [
        {"Action": "ClassicGameStateChange", "TargetID": "RANDOM"}]}})"));
    Run(Make(R"({"Type": "Check", "Content": {"ServerQueue": [
        {"Action": "ClassicGameStateChange", "TargetID": "ClassicGameplayManager"}]}})"));
    // The check reads the queue; it does not take from it.
    EXPECT_EQ(mInstance->GetActionManager()->GetToServerActions().size(), 4u);
}

TEST_F(TBCommandInstanceTest, AQueueMismatchNamesTheCountOrTheEntry) {
    Send<Actions::ClassicGameStateChange>("ClassicGameplayManager");
    // The count is compared before the entries, so an expected list of the wrong length is
    // reported by its numbers and no entry is named.
    EXPECT_EQ(FailureText([&] { Run(Make(R"({"Type": "Check", "Content": {"ServerQueue": []}})")); }),
              "ERROR ServerQueue queue count mis-match! Expected 0, Actual 1");
    // Here both sides have one entry, so the comparison gets as far as index 0. The message gives
    // expected and actual as full class name, dash, target, although the record used the short
    // class name.
    EXPECT_EQ(FailureText([&] {
                  Run(Make(R"({"Type": "Check", "Content": {"ServerQueue": [
                      {"Action": "ClassicGameStateChange", "TargetID": "Other"}]}})"));
              }),
              "ERROR ServerQueue Validation Failed, Index 0 Expected "
              "GameplayEngine.Actions.ClassicGameStateChange-Other, actual "
              "GameplayEngine.Actions.ClassicGameStateChange-ClassicGameplayManager!");
    // The action was sent toward the server and does not show up in the client queue, hence an
    // actual count of 0. The queue's name in the message tells the two checks apart.
    EXPECT_EQ(FailureText([&] {
                  Run(Make(R"({"Type": "Check", "Content": {"ClientQueue": [
                      {"Action": "PhaseEndAction", "TargetID": "RANDOM"}]}})"));
              }),
              "ERROR ClientQueue queue count mis-match! Expected 1, Actual 0");
}

TEST_F(TBCommandInstanceTest, ComponentChecksPassOnRightValuesAndFailWithTheCheckMessage) {
    ComponentBase* probe = nullptr;
    {
        // The component is created under the engine-state lock, and the inner braces release the
        // lock before any command runs. The pointer is declared outside them so that it can be
        // checked afterwards.
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        probe = KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
    }
    ASSERT_NE(probe, nullptr);
    // A newly created component already belongs to the render-update set, so this passes without
    // any change being made to the probe.
    Run(Make(R"({"Type": "Check", "Content": {"NeedRenderUpdateComponent": [
        {"TargetID": "Probe", "Content": {"propertyID": "Probe"}}]}})"));

    const std::string wrong = FailureText([&] {
        Run(Make(R"({"Type": "Check", "Content": {"ValidateComponent": [
            {"TargetID": "Probe", "Content": {"mIsHighlighted": true}}]}})"));
    });
    // Truth values are printed as True and False with a capital, not in JSON spelling. The search
    // is for a part of the text, so the message may hold more around it.
    EXPECT_NE(wrong.find("Attribute \"mIsHighlighted\" Failed, Expected True, Actual False"),
              std::string::npos)
        << wrong;

    // Extracting the list also empties it. The probe still exists, but the same kind of check that
    // passed above now fails because the probe is no longer marked for rendering.
    mInstance->GetKeyDictHandler()->ExtractRenderUpdateComponentList();
    EXPECT_EQ(FailureText([&] {
                  Run(Make(R"({"Type": "Check", "Content": {"NeedRenderUpdateComponent": [
                      {"TargetID": "Probe", "Content": {}}]}})"));
              }),
              "ERROR Probe does not exist in RenderUpdateComponent count! ");
    // Two checks for one target in the same record are refused, even though both are empty here
    // and could not contradict each other.
    EXPECT_NE(FailureText([&] {
                  Run(Make(R"({"Type": "Check", "Content": {"ValidateComponent": [
                      {"TargetID": "Probe", "Content": {}}, {"TargetID": "Probe", "Content": {}}]}})"));
              }).find("two checks of Probe"),
              std::string::npos);
}

TEST_F(TBCommandInstanceTest, FlushCallsEmptyTheRenderSetAndTheToServerQueue) {
    Send<Actions::ClassicGameStateChange>("ClassicGameplayManager");
    {
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
    }
    // Guards the test's meaning: if the set were empty before the flush, the zero expected below
    // would prove nothing. The to-server queue was filled by the Send at the start.
    ASSERT_GT(mInstance->GetKeyDictHandler()->RenderUpdateComponentCount(), 0u);

    // The first call leaves "Args" out and the second gives an empty array; both forms have to
    // work for an operation that takes no arguments.
    Run(Make(R"({"Type": "Call", "Content": {"Call": "OnUpdateFlush", "TargetID": "All"}})"));
    Run(Make(
        R"({"Type": "Call", "Content": {"Call": "OnServerQueueFlush", "TargetID": "All", "Args": []}})"));

    EXPECT_EQ(mInstance->GetKeyDictHandler()->RenderUpdateComponentCount(), 0u);
    EXPECT_TRUE(mInstance->GetActionManager()->GetToServerActions().empty());
}

TEST_F(TBCommandInstanceTest, CallFailuresNameTheOperation) {
    // An unknown name is accepted by Make and fails when the command runs, unlike in a checked
    // read, where it is refused at load.
    EXPECT_EQ(FailureText(
                  [&] { Run(Make(R"({"Type": "Call", "Content": {"Call": "NoSuch", "TargetID": "A"}})")); }),
              "Something Wrong with calling NoSuch - no operation has that name");
    // The match is not set up: the operation itself refuses, and the failure carries its text.
    const std::string failed = FailureText([&] {
        Run(Make(
            R"({"Type": "Call", "Content": {"Call": "OnCardSelected", "TargetID": "Card_1", "Args": [true]}})"));
    });
    // Two outcomes are accepted: no failure at all, or one whose text begins with this prefix.
    // rfind with position 0 can match only at the start, which makes it a starts-with test.
    EXPECT_TRUE(failed.empty() || failed.rfind("Something Wrong with calling OnCardSelected - ", 0) == 0)
        << failed;
    // This record has no "TargetID". The test asks only that it fails with some text and leaves
    // the wording open.
    EXPECT_NE(FailureText([&] { Run(Make(R"({"Type": "Call", "Content": {"Call": "OnCardSelected"}})")); }),
              "");
}

TEST_F(TBCommandInstanceTest, ArgumentsAreReadAsPlainValuesAndMayBeAbsent) {
    auto call = std::dynamic_pointer_cast<CallCommand>(Make(
        R"({"Type": "Call", "Content": {"Call": "OnPlayerTargeted", "TargetID": "200", "Args": [true, 3, "x", 1.5]}})"));
    // The command is parsed but not digested, so the test sees how the arguments were read without
    // calling the operation. The cast to CallCommand is needed to reach mArgueArray, which the
    // base pointer does not offer.
    call->Parse();
    ASSERT_TRUE(call->mArgueArray.has_value());
    ASSERT_EQ(call->mArgueArray->size(), 4u);
    EXPECT_TRUE((*call->mArgueArray)[0].IsBool());
    EXPECT_TRUE((*call->mArgueArray)[1].IsInteger());
    EXPECT_TRUE((*call->mArgueArray)[3].IsDouble());

    auto bare = std::dynamic_pointer_cast<CallCommand>(
        Make(R"({"Type": "Call", "Content": {"Call": "OnPlayerTargeted", "TargetID": "200"}})"));
    bare->Parse();
    // A record without "Args" leaves the optional unset, so code that reads the arguments must
    // test has_value() first.
    EXPECT_FALSE(bare->mArgueArray.has_value());
}

TEST_F(TBCommandInstanceTest, SetAttributeReachesOnlyTheInstructor) {
    UIInstructor* instructor = nullptr;
    {
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        // Created without an ID of its own, the instructor is still found by the TargetID
        // "UIInstructor" used below.
        instructor = KeyDictHandler::Create<UIInstructor>(mInstance.get());
        KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
    }
    ASSERT_NE(instructor, nullptr);
    Run(Make(
        R"({"Type": "SetAttribute", "Content": {"TargetID": "UIInstructor", "Content": {"mPartID": "3"}}})"));
    EXPECT_EQ(instructor->GetPartID(), "3");

    // The probe is a registered component, so the exception cannot be put down to a missing
    // target. Parse accepts the record; the refusal comes in Digest, which is why only that call
    // is inside EXPECT_THROW.
    TBCommandPtr other =
        Make(R"({"Type": "SetAttribute", "Content": {"TargetID": "Probe", "Content": {"a": 1}}})");
    other->Parse();
    EXPECT_THROW(other->Digest(), QVNotImplementedException);
}

TEST_F(TBCommandInstanceTest, ToServerActionWithoutAServerIsRefusedClearly) {
    // The server is set through a static function and is therefore shared by the whole process.
    // Clearing it here keeps a server left by another test from changing the result.
    TBCommmandParser::SetASInstance(nullptr);
    const std::string text = FailureText([&] {
        Run(Make(R"({"Type": "ToServerAction", "From": "100", "Content": {"Action": "ClassicGameStateChange",
            "Tick": 1, "TargetID": "ClassicGameplayManager", "Content": {}}})"));
    });
    EXPECT_NE(text.find("needs the local game server"), std::string::npos) << text;
    // There is still no server, yet the message is about the class name: the action class is
    // looked at before the server is needed.
    EXPECT_NE(
        FailureText([&] {
            Run(Make(R"({"Type": "ToServerAction", "From": "100", "Content": {"Action": "NoSuchAction"}})"));
        }).find("unknown action class NoSuchAction"),
        std::string::npos);
}

TEST(TBCommandConvenienceTest, PreparedCallsCarryTheirOperationAndTarget) {
    struct Case {
        std::shared_ptr<CallCommand> mCommand;
        const char* mCall;
        const char* mTarget;
    };
    // Several constructors take a bare player ID and build the button's ID from it, for example
    // "200" gives "200_PresentCardButton". Others pass their target through unchanged, as with
    // "Card_4". The pile command must stay last, since the lines after the loop reach it through
    // back().
    const std::vector<Case> cases = {
        {std::make_shared<SelectCardCommand>("Card_4", 0), "OnCardSelected", "Card_4"},
        {std::make_shared<OnPresentCardClickedCommand>("200", 0), "OnPresentCardClicked",
         "200_PresentCardButton"},
        {std::make_shared<OnChoosePresentCardClickedCommand>("200", 0),
         "OnChoosePresentOrTrade_PresentClicked", "200_ChoosePresentOrTradeButton"},
        {std::make_shared<OnSeizePowerConfirmedCommand>(0), "OnOKBtnClicked",
         "SeizePowerConfirmationDialog_DialogOKButton"},
        {std::make_shared<OnTurnEndClickedCommand>("300", 0), "OnTurnEndClicked", "300_TurnEndButton"},
        {std::make_shared<GameArchiveRequiredCommand>(0), "OnGameArchiveRequired", "GameArchiveAction"},
        {std::make_shared<OnCardMovedToPileCommand>("Pile_1", std::vector<std::string>{"Card_2", "Card_1"},
                                                    0),
         "OnCardMovedToPile", "Pile_1"},
    };
    for (const Case& c : cases) {
        c.mCommand->Parse();
        EXPECT_EQ(c.mCommand->mMethod, c.mCall);
        EXPECT_EQ(c.mCommand->mTarget, c.mTarget);
        // Ties the prepared command to the table of callable operations, so a name that is
        // misspelt in both the command and the case above still fails.
        EXPECT_TRUE(TBCallCommands::Has(c.mCommand->mMethod)) << c.mCall;
    }
    ASSERT_TRUE(cases.back().mCommand->mArgueArray.has_value());
    // The cards were given as Card_2, Card_1; the arguments must keep that order and not be
    // sorted.
    EXPECT_EQ((*cases.back().mCommand->mArgueArray)[0].ToString(), "Card_2");
    EXPECT_EQ((*cases.back().mCommand->mArgueArray)[1].ToString(), "Card_1");
}

// ---- waits, with the engine thread running ----

class TBCommandWaitConcurrency : public ::testing::Test {
protected:
    // mStartThread is left at its default, so here the engine thread runs beside the test,
    // unpaced. That is why the probe is created under the engine-state lock, which is held to the
    // end of SetUp.
    void SetUp() override {
        PalaceTest::HeadlessOptions options;
        options.mID = "TBWait";
        options.mPaced = false;
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        GameplayEngine::EngineStateGuard lock(mInstance->GetEngineStateLock());
        mProbe = KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
    }
    void TearDown() override {
        mInstance.reset();
        PalaceTest::DeleteHeadlessInstances();
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    PalaceTest::ProbeComponent* mProbe = nullptr;
};

// Follows one wait through its life: Parse registers a listening component, Digest blocks on a
// second thread, a matching action digested by the engine releases it, and the listener is gone
// afterwards.
TEST_F(TBCommandWaitConcurrency, AnActionWaitEndsWhenTheEngineDigestsThatClassAndRemovesItsListener) {
    TBCommandList list;
    // The index 4 and the list name "Default" together form the component's ID,
    // "WaitCommandComp4_Default", so waits with different indices in one list do not collide.
    TBCommmandParser::AddInfoToCmdList(
        list, ordered_json::parse(R"({"Type": "Wait", "Content": {"WaitForAction": "HeadlessProbeAction"}})"),
        4, "Default");
    TBCommmandParser::AddInfoToCmdList(
        list, ordered_json{{"Type", "Action"}, {"Content", PalaceTest::ProbeEnvelope("Probe", "go", 1)}}, 5,
        "Default");
    TBCommandPtr wait = list[0];
    wait->SetGameplayInstance(mInstance.get());
    // Parsing before the action is sent matters: the listener is already in place, so an action
    // digested before the waiter thread reaches Digest is not missed.
    wait->Parse();
    EXPECT_TRUE(mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp4_Default"));
    // The address is kept because the test asks about the same listener again after the wait has
    // ended, when the command's component is no longer registered.
    ComponentBase* listener = std::dynamic_pointer_cast<WaitCommand>(wait)->mWaitCommandComp;
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(
        mInstance->GetActionManager()->GetActionListener().IsListening("HeadlessProbeAction", listener));

    std::atomic<bool> done{false};
    std::jthread waiter = QVThread::ThreadSafeCreate([&] {
        wait->Digest();
        done.store(true);
    });
    // No matching action has been sent yet, so this must hold whether or not the waiter thread has
    // started.
    EXPECT_FALSE(done.load());
    list[1]->SetGameplayInstance(mInstance.get());
    list[1]->Parse();
    // Sends the probe action from the test thread; the engine thread digests it, and that is what
    // ends the wait.
    list[1]->Digest();

    EXPECT_TRUE(PalaceTest::SpinUntil([&] { return done.load(); }));
    // If the spin above gave up, the waiter may still be blocked. The stop request lets it leave
    // Digest, so a failed expectation does not turn into a join that hangs.
    waiter.request_stop();
    waiter.join();
    ASSERT_EQ(mProbe->Records().size(), 1u);
    EXPECT_EQ(mProbe->Records()[0].mLabel, "go");
    EXPECT_FALSE(mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp4_Default"));
    EXPECT_FALSE(
        mInstance->GetActionManager()->GetActionListener().IsListening("HeadlessProbeAction", listener));
}

// No action is sent in this test, so the stop request is the one thing that can end the wait. A
// wait that ignored it would block in join.
TEST_F(TBCommandWaitConcurrency, AStopEndsAnActionWaitAndStillRemovesTheListener) {
    auto wait = std::make_shared<WaitActionCommand>("HeadlessProbeAction", 9);
    wait->SetGameplayInstance(mInstance.get());
    wait->Parse();
    // Built in code and not read from a list, the command has no list name, so the ID ends right
    // after the underscore.
    EXPECT_TRUE(mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp9_"));
    ComponentBase* listener = wait->mWaitCommandComp;
    std::atomic<bool> entered{false};
    std::jthread waiter = QVThread::ThreadSafeCreate([&] {
        // Set before Digest, so it shows that the thread has started, not that it is already
        // waiting. The stop may arrive just before the wait or during it, and both must lead to
        // the same clean-up.
        entered.store(true);
        wait->Digest();
    });
    ASSERT_TRUE(PalaceTest::SpinUntil([&] { return entered.load(); }));
    waiter.request_stop();
    waiter.join();
    EXPECT_FALSE(mInstance->GetKeyDictHandler()->IsRegistered("WaitCommandComp9_"));
    EXPECT_FALSE(
        mInstance->GetActionManager()->GetActionListener().IsListening("HeadlessProbeAction", listener));
}

} // namespace
