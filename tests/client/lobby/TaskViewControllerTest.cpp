/*
 * Judges the server's answer to a report of finished tasks, and totals the rewards of granted
 * tasks for the notice shown to the player. The answer check is table-driven and needs no fixture;
 * the reward test goes from task items to totals, then from a list of totals to text taken from
 * the loaded words.
 */
#include "client/lobby/TaskViewController.h"

#include <gtest/gtest.h>

#include "client/foundation/WordParser.h"
#include "platform/script/ScriptValue.h"
#include "tests/client/ClientTestSupport.h"

namespace {

using namespace PalaceClient;
using Platform::Script::ScriptValue;

ScriptValue Reward(const std::string& type, double amount) {
    ScriptValue reward = ScriptValue::Table();
    reward.Set(ScriptValue::String("type"), ScriptValue::String(type));
    reward.Set(ScriptValue::String("amount"), ScriptValue::Number(amount));
    return reward;
}

QVTaskItem Task(std::int64_t id, std::vector<ScriptValue> rewards) {
    return QVTaskItem(id, ScriptValue::Array({}), ScriptValue::Array(std::move(rewards)), "TASK_DESC_WIN", "",
                      false);
}

TEST(TaskReport, EveryReportedIdMustBeGranted) {
    // The two verdicts are independent: mRefresh follows the overall result alone, while mGranted
    // also needs "completed" for each id in mIds. So a refused or missing id gives false and true.
    struct Row {
        const char* mAnswer;
        std::vector<std::int64_t> mIds;
        bool mGranted;
        bool mRefresh;
    };
    const Row rows[] = {
        {R"({"result":"success","responseToReportedTaskId":{"3":"completed","5":"completed"}})",
         {3, 5},
         true,
         true},
        {R"({"result":"success","responseToReportedTaskId":{"3":"completed","5":"refused"}})",
         {3, 5},
         false,
         true},
        {R"({"result":"success","responseToReportedTaskId":{"3":"completed"}})", {3, 5}, false, true},
        {R"({"result":"success"})", {3}, false, true},
        {R"({"result":"fail","responseToReportedTaskId":{"3":"completed"}})", {3}, false, false},
        {"not json", {3}, false, false},
    };
    for (const Row& row : rows) {
        // Starts false for each row, so an expected true can only come from the call.
        bool refresh = false;
        EXPECT_EQ(TaskViewController::AllGranted(row.mAnswer, row.mIds, refresh), row.mGranted)
            << row.mAnswer;
        EXPECT_EQ(refresh, row.mRefresh) << row.mAnswer;
    }
}

class TaskRewardNotice : public PalaceClientTests::ClientFixture {};

TEST_F(TaskRewardNotice, TotalsPerTypeInFirstMetOrderAsWholeNumbers) {
    // Gold is met first, so it leads: 50 + 20 = 70. Point follows with 10 + 2 + 3 = 15, the last
    // two coming from one task.
    const auto totals = TaskItemCtr::CollectRewardInfo(
        {Task(1, {Reward("gold", 50), Reward("point", 10)}), Task(2, {Reward("gold", 20)}),
         Task(3, {Reward("point", 2.0), Reward("point", 3.0)})});
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0], (std::pair<std::string, std::int64_t>{"gold", 70}));
    EXPECT_EQ(totals[1], (std::pair<std::string, std::int64_t>{"point", 15}));
    WordParser& words = WordParser::Instance();
    // The words must be loaded before the notice is built. The expected text reads the same
    // tables, so the test fixes the layout, not the wording.
    words.loadInitString();
    words.loadString();
    const std::string text = TaskItemCtr::RewardNoticeText({{"gold", 5}});
    EXPECT_EQ(text, words.getTaskString("REWARD_RESULT") + "\n" + words.getTaskString("gold") + ": 5");
}

} // namespace
