/*
 * Runs the task manager against the shipped task module and checks which tasks it offers, which
 * count as completed and how failures are reported. The module is loaded first, and then a list is
 * built either from records and a time given by the test or from replies fetched over HTTP.
 * Counters pass from the server's statistics into the settings store, where the tasks read them.
 * The last test starts a development server and repeats the refresh over plain HTTP, trusted HTTPS
 * and untrusted HTTPS.
 */
#include "client/foundation/TaskManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "client/foundation/FoundationSession.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "platform/core/ErrorReporter.h"
#include "platform/core/Runtime.h"
#include "platform/storage/SettingsStore.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RequestTable.h"
#include "tools/devserver/RestApi.h"
#include "tools/devserver/RestControl.h"
#include "tools/devserver/StandInData.h"

namespace {

using namespace PalaceClient;
namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string DATA = PALACE_DATA_DIR;

// 2024-03-02 15:04:05 UTC in seconds.
constexpr std::int64_t MARCH_2_150405 = 1709391845;
constexpr std::int64_t DAY = 86400;

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name contains a slash, so its folder can be two levels deep and
        // is made with create_directories. Removing it first clears anything left by an earlier
        // process with the same id.
        mFolder =
            fs::temp_directory_path() / ("palace-task-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mRuntime.Assets().SetDataFolder(DATA);
        mSettings = std::make_unique<Platform::SettingsStore>(mFolder / "settings.json");
        mSession.mRealUID = mSession.mUID = "1001";
        mSession.mSettings = mSettings.get();
        mSession.mPersistentDataFolder = mFolder;
        InstallFoundationSession(&mSession);
        // An error reported to the runtime would not fail a test by itself, so the hook turns each
        // report into a failure with its description.
        mRuntime.Errors().SetHook(
            [](const Platform::ErrorReport& report) { ADD_FAILURE() << report.Describe(); });
        // The pending exception is shared by the whole process. It is cleared on both sides of a
        // test, so a check that none is pending speaks only for the test it stands in.
        GameplayEngine::QVExceptionWorker::RestException();
    }
    void TearDown() override {
        InstallFoundationSession(nullptr);
        GameplayEngine::QVExceptionWorker::RestException();
        mSettings.reset();
        fs::remove_all(mFolder);
    }

    // Keeps the manager's own order, so the comparisons below check the order of the tasks as well
    // as which ones are listed.
    std::vector<std::int64_t> AvailableIds(TaskManager& manager) {
        std::vector<std::int64_t> ids;
        for (const QVTaskItem& task : manager.AvailableTaskList()) {
            ids.push_back(task.TaskID());
        }
        return ids;
    }

    Platform::Runtime mRuntime;
    FoundationSessionStandIn mSession;
    std::unique_ptr<Platform::SettingsStore> mSettings;
    fs::path mFolder;
};

TEST_F(TaskManagerTest, TheShippedModuleLoadsEveryTaskOfTheTableInOrder) {
    TaskManager& manager = TaskManager::Instance();
    ASSERT_TRUE(manager.LoadTaskManager());
    EXPECT_EQ(manager.AllTaskIdList(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(manager.TaskManagerVersion(), "1.0.0");
    EXPECT_EQ(manager.TaskJsonVersion(), "1.0");
    EXPECT_FALSE(GameplayEngine::QVExceptionWorker::PeekException().mShowException);
    EXPECT_EQ(manager.SumCompletedTask(), 0);
}

TEST_F(TaskManagerTest, AvailabilityFollowsTheCompletionTimesAndTheDailyRefresh) {
    TaskManager& manager = TaskManager::Instance();
    ASSERT_TRUE(manager.LoadTaskManager());
    struct Case {
        const char* mWhat;
        // Has the shape of the server's reply: the ids and the completion times are parallel
        // lists, matched by position.
        Json mRecords;
        std::int64_t mNow;
        std::vector<std::int64_t> mAvailable;
    };
    // Every case passes its own current time, so the results do not depend on the day the test
    // runs. Ids may be numbers or strings and dates may lack leading zeros. In the second case
    // tasks 1 and 3 were done on 2 March and the time is 16:04:05 that day, so 2 and 4 remain. A
    // refresh time is given in seconds after midnight: 16 * 3600 falls between 15:04:05 and
    // 16:04:05, which opens task 1 again.
    const std::vector<Case> cases{
        {"nothing completed", Json{{"completedTaskIdList", Json::array()}}, MARCH_2_150405, {1, 2, 3, 4}},
        {"done the same day",
         Json{{"completedTaskIdList", {1, "3"}},
              {"completeTaskTimeStampList", {"2024-3-2 15:04:05", "2024-03-02 08:00:00"}}},
         MARCH_2_150405 + 3600,
         {2, 4}},
        {"done yesterday",
         Json{{"completedTaskIdList", {1}}, {"completeTaskTimeStampList", {"2024-3-2 15:04:05"}}},
         MARCH_2_150405 + DAY,
         {1, 2, 3, 4}},
        // The refresh at 16:00 passed between the completion at 15:04:05 and now.
        {"past the day's refresh",
         Json{{"completedTaskIdList", {1}},
              {"completeTaskTimeStampList", {"2024-3-2 15:04:05"}},
              {"serverDailyRefreshTime", 16 * 3600}},
         MARCH_2_150405 + 3600,
         {1, 2, 3, 4}},
        {"a once task never returns",
         Json{{"completedTaskIdList", {4}}, {"completeTaskTimeStampList", {"2024-1-1 0:0:0"}}},
         MARCH_2_150405 + 30 * DAY,
         {1, 2, 3}},
        // The first occurrence's time (today) counts, not the second's (last year).
        {"listed twice",
         Json{{"completedTaskIdList", {2, 2}},
              {"completeTaskTimeStampList", {"2024-3-2 15:00:00", "2023-1-1 00:00:00"}}},
         MARCH_2_150405,
         {1, 3, 4}},
    };
    // One manager serves all the cases, so each build has to replace the list left by the one
    // before.
    for (const Case& c : cases) {
        manager.BuildAvailableList(c.mRecords, c.mNow);
        EXPECT_EQ(AvailableIds(manager), c.mAvailable) << c.mWhat;
    }
    EXPECT_FALSE(GameplayEngine::QVExceptionWorker::PeekException().mShowException);
}

TEST_F(TaskManagerTest, TheServersCountersAreStoredAndDecideCompletion) {
    TaskManager& manager = TaskManager::Instance();
    ASSERT_TRUE(manager.LoadTaskManager());
    // Stored before the statistics arrive and left out of them, which shows that setting counters
    // updates the named ones without clearing the rest.
    mSettings->SetInt("wins", 7);
    manager.SetStatistics(Json{{"classicGames", 3}, {"loginCount", 0}});
    // With nothing completed all four tasks are listed, so index 0 is the login task and index 1
    // the classic games task.
    manager.BuildAvailableList(Json{{"completedTaskIdList", Json::array()}}, MARCH_2_150405);
    ASSERT_EQ(manager.AvailableTaskList().size(), 4u);
    EXPECT_EQ(mSettings->GetInt("classicGames", -1), 3);
    EXPECT_EQ(mSettings->GetInt("loginCount", -1), 0);
    // A counter the statistics do not name keeps its stored value.
    EXPECT_EQ(mSettings->GetInt("wins", -1), 7);

    // A reference into the manager's list, so it is used only while that list is not rebuilt.
    const QVTaskItem& classic = manager.AvailableTaskList()[1];
    EXPECT_EQ(classic.TaskDescription(), "TASK_DESC_PLAY_CLASSIC");
    EXPECT_EQ(classic.TaskCondition(), "TASK_COND_PLAY_CLASSIC");
    ASSERT_NE(classic.TaskReward().Find("point"), nullptr);
    EXPECT_EQ(classic.TaskReward().Find("point")->AsInteger(), 50);
    EXPECT_TRUE(manager.isTaskCompleted(classic));
    EXPECT_FALSE(manager.isTaskCompleted(manager.AvailableTaskList()[0])); // loginCount 0 of 1
    EXPECT_EQ(manager.SumCompletedTask(), 2); // classic games 3 of 3, wins 7 of 1
}

TEST_F(TaskManagerTest, AFailureInTheModuleReachesTheErrorDialog) {
    // The text stops in the middle of an object, so it cannot be parsed. Loading has to return
    // false and leave a message for the dialog that names the task data.
    mSession.mLoadText = [](const std::string&) -> std::optional<std::string> {
        return "{\"tasks\": [ {\"tid\": 1 ";
    };
    TaskManager& manager = TaskManager::Instance();
    EXPECT_FALSE(manager.LoadTaskManager());
    const auto pending = GameplayEngine::QVExceptionWorker::PeekException();
    EXPECT_TRUE(pending.mShowException);
    EXPECT_NE(pending.mQVExceptionMessage.find("task data"), std::string::npos)
        << pending.mQVExceptionMessage;
    // Without a module every later call raises instead of crashing.
    GameplayEngine::QVExceptionWorker::RestException();
    EXPECT_EQ(manager.TaskManagerVersion(), "");
    EXPECT_TRUE(GameplayEngine::QVExceptionWorker::PeekException().mShowException);
}

// The stand-ins serve the same API over plain http and over https with their own certificate
// authority; the task requests go over either when the manager trusts that authority, and a refused
// certificate is a logged error that leaves the list empty rather than passing silently.
struct StandInRoad {
    const char* mName;
    bool mHttps;
    // Decides whether the manager is given the server's certificate authority file. It matters for
    // HTTPS only, and the plain road leaves it false.
    bool mTrustStandIns;
    // The expected outcome: whether the requests reach the server and fill the list.
    bool mAnswered;
};

// The case's value prints as its road's name in test listings.
void PrintTo(const StandInRoad& road, std::ostream* out) {
    *out << road.mName;
}

class TaskManagerStandInTest : public TaskManagerTest, public ::testing::WithParamInterface<StandInRoad> {
protected:
    // The authority file and the log sink are static, and the sink set by the test refers to a
    // string local to its body. Both are replaced here, with log lines going to stderr again,
    // before the base class takes down the session.
    void TearDown() override {
        TaskManager::SetExtraCaCertificateFile("");
        GameplayEngine::QVLogger::SetConsoleSink([](const std::string& line) {
            std::fputs(line.c_str(), stderr);
            std::fputc('\n', stderr);
        });
        TaskManagerTest::TearDown();
    }
};

TEST_P(TaskManagerStandInTest, TheRefreshListsTheTasksItsRecordsLeaveOpen) {
    const StandInRoad road = GetParam();
    Palace::DevServer::DevServerOptions options;
    options.mDataDir = DATA;
    options.mOutputDir = (mFolder / "server").string();
    Palace::DevServer::DevServer server;
    const auto where = server.Start(options);
    // Logs in by calling the server's API directly, so this step needs no connection and works on
    // the untrusted road too. The client key it returns is what the later requests carry.
    const auto [status, body] =
        server.Rest().Answer({"login",
                              {{"email", "alice@palace.test"},
                               {"password", Palace::DevServer::StandInData::PasswordDigest("alice-pass")}}});
    ASSERT_EQ(status, 200) << body;
    mSession.mClientKey = Json::parse(body).value("clientkey", "");
    const auto table = Palace::DevServer::RequestTable::FromFile(DATA + "/csv/requestUrl.csv");
    // The request table and base address are copied into the lambda, because the session keeps it
    // after this test body has ended.
    mSession.mUrlFor = [table, base = road.mHttps ? where.mRestHttps : where.mRestHttp](
                           const std::string& name) { return base + table.PathOf(name); };
    TaskManager::SetExtraCaCertificateFile(road.mTrustStandIns ? where.mCaFile : "");
    std::string errors;
    // Keeps only the lines that contain ERROR, so an empty string at the end means that no error
    // was logged.
    GameplayEngine::QVLogger::SetConsoleSink([&errors](const std::string& line) {
        if (line.find("ERROR") != std::string::npos)
            errors += line + "\n";
    });

    TaskManager& manager = TaskManager::Instance();
    ASSERT_TRUE(manager.LoadTaskManager());
    bool done = false;
    manager.LoadAvailableTaksList([&done] { done = true; });
    // Replies come from other threads, so the loop steps frames and sleeps a little between them.
    // The 3000 rounds of at least 2 ms give the refresh no less than 6 s before the test gives up.
    for (int i = 0; i < 3000 && !done; ++i) {
        mRuntime.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done);
    // The callback has run on this road as well, so a caller waiting for it is not left hanging.
    // The error log names the request, while the server has no record of it because the connection
    // was refused first.
    if (!road.mAnswered) {
        EXPECT_TRUE(AvailableIds(manager).empty());
        EXPECT_NE(errors.find("gettaskcompleterecords"), std::string::npos) << errors;
        EXPECT_TRUE(server.Control().RequestsNamed("gettaskcompleterecords").empty());
        return;
    }
    EXPECT_EQ(errors, "");
    // Each account starts with the daily sign-in task (1) done today, so it is not offered again.
    EXPECT_EQ(AvailableIds(manager), (std::vector<std::int64_t>{2, 3, 4}));
    const auto asked = server.Control().RequestsNamed("gettaskcompleterecords");
    // Exactly one request of each kind, so a refresh neither repeats a call nor leaves one out.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Field("UID").value_or(""), "1001");
    EXPECT_EQ(server.Control().RequestsNamed("statisticdata").size(), 1u);
    // The server's counters reach the stored settings the tasks read.
    const auto [statisticsStatus, statistics] =
        server.Rest().Answer({"statisticdata", {{"clientKey", mSession.mClientKey}, {"UID", "1001"}}});
    ASSERT_EQ(statisticsStatus, 200) << statistics;
    EXPECT_EQ(mSession.mSettings->GetInt("wins", -1),
              Json::parse(statistics)["userStatisticData"]["wins"].get<int>());
}

// The name function makes each road's name part of the test's name, and GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Roads, TaskManagerStandInTest,
                         ::testing::Values(StandInRoad{"PlainHttp", false, false, true},
                                           StandInRoad{"HttpsTrusted", true, true, true},
                                           StandInRoad{"HttpsUntrusted", true, false, false}),
                         [](const ::testing::TestParamInfo<StandInRoad>& info) { return info.param.mName; });

} // namespace
