/*
 * Exercises the two instance registries, GAMEPLAY and AS, together with the map from thread to
 * instance that decides which ID a log line carries. Stub instances stand in for real ones and
 * record their teardown, so a test can create, look up and delete them and then compare counts,
 * teardown order and the text of a temporary main log. Registries, thread map and raised-exception
 * flag outlive a single test, so the fixture clears them around each case. The last test runs
 * without the fixture and repeats the create, log, look up and delete cycle on several threads at
 * once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/StubInstance.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine {
namespace {

using PalaceTest::TempDataFolder;
using RegistryKind = InstanceManager::Registry;

// Records the order in which instances are torn down.
struct DestoryLog {
    // Held by Add while it appends. The tests read mIDs directly, after the deleting call has
    // returned on the same thread.
    std::mutex mLock;
    std::vector<std::string> mIDs;
    void Add(const std::string& id) {
        std::lock_guard<std::mutex> guard(mLock);
        mIDs.push_back(id);
    }
};

// The log pointer is borrowed and may be null. A log passed in has to outlive the instance's
// deletion, because Destory writes to it.
class RecordingInstance : public PalaceTest::StubInstance {
public:
    RecordingInstance(const std::string& id, const InstanceSettings& settings,
                      DestoryLog* destoryLog = nullptr)
        : StubInstance(id, settings), mDestoryLog(destoryLog) {}
    // Counts every call instead of guarding against a second one, so a double teardown shows up as
    // 2.
    void Destory() override {
        ++mDestoryCount;
        if (mDestoryLog != nullptr) {
            mDestoryLog->Add(GetID());
        }
    }

    std::atomic<int> mDestoryCount{0};

private:
    DestoryLog* mDestoryLog;
};

// Throws after the base part is built, so Create never gets a finished object that it could
// register.
class FailingInstance : public RecordingInstance {
public:
    FailingInstance(const std::string& id, const InstanceSettings& settings)
        : RecordingInstance(id, settings) {
        throw std::runtime_error("table missing");
    }
};

using PalaceTest::SplitLines;

// "[channel][LEVEL]\ttext" of every line of the main log, without the time.
std::vector<std::string> Entries(const std::string& logText) {
    std::vector<std::string> entries;
    for (const std::string& line : SplitLines(logText)) {
        // The first closing bracket ends the time field: "[time][100][DEBUG]\tx" becomes
        // "[100][DEBUG]\tx". Lines that don't start with a bracket, such as the later lines of a
        // multi-line message, are dropped.
        size_t end = line.find(']');
        if (!line.empty() && line[0] == '[' && end != std::string::npos) {
            entries.push_back(line.substr(end + 1));
        }
    }
    return entries;
}

class InstanceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMainLogPath = mFolder.StartMainLog();
        QVExceptionWorker::RestException();
    }
    // Deleting without an ID empties a whole registry. An instance left behind would make the next
    // test's Create with the same ID, often "100", throw as a duplicate.
    void TearDown() override {
        InstanceManager::DeleteGPInstance();
        InstanceManager::DeleteASInstance();
        QVExceptionWorker::RestException();
    }
    std::vector<std::string> LogEntries() { return Entries(TempDataFolder::ReadFile(mMainLogPath)); }
    void ClearLog() {
        // Switches to a fresh file, log_1.txt, then log_2.txt and so on, so LogEntries afterwards
        // sees only what was written since this call.
        mMainLogPath = mFolder.StartMainLog(3, false, "log_" + std::to_string(++mLogIndex) + ".txt");
    }

    TempDataFolder mFolder;
    std::string mMainLogPath;
    int mLogIndex = 0;
};

// ThreadDebug tags a line with the ID of the instance mapped to the thread and falls back to its
// second argument, here "TB", when there is none. Each Create remaps the caller to the newest
// instance.
TEST_F(InstanceManagerTest, CreatingMapsTheCallingThreadUntilItDeletes) {
    InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings(2));
    QVLogger::ThreadDebug("on the creating thread", "TB");
    InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "P2", InstanceSettings());
    QVLogger::ThreadDebug("newest instance", "TB");
    // The thread is mapped to P2 at this point, yet deleting "100" still unmaps it, which is why
    // the third line carries TB.
    InstanceManager::DeleteGPInstance("100");
    QVLogger::ThreadDebug("after delete", "TB");

    // Exactly three entries also means that neither Create nor a successful delete by ID logs a
    // line here.
    std::vector<std::string> entries = LogEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "[100][DEBUG]\ton the creating thread");
    EXPECT_EQ(entries[1], "[P2][DEBUG]\tnewest instance");
    EXPECT_EQ(entries[2], "[TB][DEBUG]\tafter delete");
    EXPECT_EQ(InstanceManager::GetGPInstance("P2")->GetSettings().mGameSpeed, 1);
}

TEST_F(InstanceManagerTest, DuplicateIDIsRefusedAndFreedAgainByDelete) {
    auto first =
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
    try {
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
        FAIL() << "duplicate accepted";
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(), "Instance ID: 100 has already been added! Check your flow!");
    }
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::GAMEPLAY), 1u);
    // The refused Create must leave the first registration in place, not replace it.
    EXPECT_EQ(InstanceManager::GetGPInstance("100"), first);

    // The same ID in the other registry is a different instance.
    EXPECT_NO_THROW(InstanceManager::Create<RecordingInstance>(RegistryKind::AS, "100", InstanceSettings()));

    InstanceManager::DeleteGPInstance("100");
    EXPECT_EQ(first->mDestoryCount.load(), 1);
    auto second =
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
    // The variable first still owns the deleted instance, so its address can't be reused and the
    // comparison is meaningful.
    EXPECT_NE(second, first);
}

TEST_F(InstanceManagerTest, DeletingAnUnknownIDLogsAnErrorAndStillUnmapsTheCaller) {
    InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
    ClearLog();
    // The error is tagged [100] because it is logged while the caller is still mapped; the
    // unmapping follows. The later AS error finds no mapping and gets DEFAULT.
    InstanceManager::DeleteGPInstance("nope");
    QVLogger::ThreadDebug("unmapped now", "TB");
    InstanceManager::DeleteASInstance("S9");

    EXPECT_EQ(LogEntries(), (std::vector<std::string>{"[100][ERROR]\tInvalid GameplayInstance ID: nope",
                                                      "[TB][DEBUG]\tunmapped now",
                                                      "[DEFAULT][ERROR]\tInvalid ASInstance ID: S9"}));
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::GAMEPLAY), 1u);
}

TEST_F(InstanceManagerTest, DeleteAllTearsDownInRegistrationOrderAndLogs) {
    DestoryLog destoryLog;
    // The IDs are out of sorted order on purpose: a registry ordered by key would tear down 100,
    // P1, P3 and fail the check.
    for (const char* id : {"P3", "100", "P1"}) {
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, id, InstanceSettings(),
                                                   &destoryLog);
    }
    InstanceManager::Create<RecordingInstance>(RegistryKind::AS, "S1", InstanceSettings(), &destoryLog);
    ClearLog();

    InstanceManager::DeleteGPInstance();
    EXPECT_EQ(destoryLog.mIDs, (std::vector<std::string>{"P3", "100", "P1"}));
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::GAMEPLAY), 0u);
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::AS), 1u);

    // The registry is already empty, and the call still logs its removal line, hence two identical
    // entries below.
    InstanceManager::DeleteGPInstance();
    // S1 holds a pointer to the local destoryLog, so it has to be deleted before this test
    // returns.
    InstanceManager::DeleteASInstance();
    EXPECT_EQ(LogEntries(),
              (std::vector<std::string>{"[DEFAULT][INFO]\tAll GameplayInstance have been removed!",
                                        "[DEFAULT][INFO]\tAll GameplayInstance have been removed!",
                                        "[DEFAULT][INFO]\tAll ASInstance have been removed!"}));
}

TEST_F(InstanceManagerTest, LookupGivesTheFirstOrTheNamedInstanceOfItsOwnRegistry) {
    auto first =
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
    InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "P2", InstanceSettings());
    auto server = InstanceManager::Create<RecordingInstance>(RegistryKind::AS, "S1", InstanceSettings());

    // Without an ID the lookup gives the earliest registered instance, not P2, which was created
    // later.
    EXPECT_EQ(InstanceManager::GetGPInstance(), first);
    EXPECT_EQ(InstanceManager::GetASInstance("S1"), server);
    // FindInstance reports a miss with null, whereas GetImpl below throws.
    EXPECT_EQ(InstanceManager::FindInstance(RegistryKind::GAMEPLAY, "S1"), nullptr);

    struct BadLookup {
        RegistryKind mRegistry;
        std::optional<std::string> mID;
        std::string mText;
    };
    // A server ID is not found among the gameplay instances, nor a gameplay ID among the servers.
    for (const BadLookup& lookup :
         {BadLookup{RegistryKind::GAMEPLAY, "S1", "Invalid GameplayInstance ID: S1"},
          BadLookup{RegistryKind::AS, "100", "Invalid GameplayInstance ID: 100"},
          BadLookup{RegistryKind::GAMEPLAY, "ghost", "Invalid GameplayInstance ID: ghost"}}) {
        try {
            InstanceManager::GetImpl(lookup.mRegistry, lookup.mID);
            // Records the failure without leaving the test, so the remaining rows still run.
            // Dereferencing mID is valid because every row sets it.
            ADD_FAILURE() << "found " << *lookup.mID;
        } catch (const QVException& exception) {
            EXPECT_EQ(exception.what(), lookup.mText);
        }
    }
    InstanceManager::DeleteGPInstance();
    // An empty registry makes the lookup without an ID throw too; it doesn't return null.
    EXPECT_THROW(InstanceManager::GetGPInstance(), QVException);
}

TEST_F(InstanceManagerTest, FailedConstructionLeavesTheRegistryUsableFromAnyThread) {
    EXPECT_THROW(InstanceManager::Create<FailingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings()),
                 std::runtime_error);
    // The failed ID isn't reserved either: the thread below registers "100" again.
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::GAMEPLAY), 0u);
    // Another thread can take the registry lock afterwards, so the failure released it.
    std::jthread other([] {
        // A retry on this thread would prove less, since a re-entrant lock would let its holder in
        // again. With the lock still held, the join below would hang.
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
    });
    other.join();
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::GAMEPLAY), 1u);
}

TEST_F(InstanceManagerTest, ThreadMapReplacesEntriesAndLogsAMissingOneUnlessSilent) {
    auto a = InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "A", InstanceSettings());
    auto b = InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "B", InstanceSettings());
    // Drops the mapping that Create made for this thread, so the manager's messages are tagged
    // DEFAULT. The second argument, true, silences the message about a missing entry.
    InstanceManager::RemoveThreadInstance(QVThread::GetManagedThreadID(), true);
    ClearLog();

    // Thread IDs are plain keys here; no thread numbered 901 has to run. The second add overwrites
    // the first.
    InstanceManager::AddThreadInstance(901, a.get());
    InstanceManager::AddThreadInstance(901, b.get());
    EXPECT_EQ(InstanceManager::GetThreadInstance(901), b.get());
    InstanceManager::RemoveThreadInstance(901, false);
    EXPECT_EQ(InstanceManager::GetThreadInstance(901), nullptr);
    InstanceManager::RemoveThreadInstance(901, true);
    // Only this call logs: 901 was present at its first removal, and its second removal was
    // silent.
    InstanceManager::RemoveThreadInstance(902, false);
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{
                                "[DEFAULT][DEBUG]\tRemoveThreadInstance: Thread 902 doesn't exist."}));
}

TEST_F(InstanceManagerTest, DeletionForgetsEveryThreadStillMappedToTheInstance) {
    auto kept =
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "kept", InstanceSettings());
    auto gone =
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "gone", InstanceSettings());
    InstanceManager::AddThreadInstance(911, gone.get());
    InstanceManager::AddThreadInstance(912, kept.get());
    InstanceManager::DeleteGPInstance("gone");
    // The map is filled with raw pointers, so an entry left for 911 would dangle once the instance
    // is freed.
    EXPECT_EQ(InstanceManager::GetThreadInstance(911), nullptr);
    EXPECT_EQ(InstanceManager::GetThreadInstance(912), kept.get());
    InstanceManager::RemoveThreadInstance(912, true);
}

TEST_F(InstanceManagerTest, AnInstanceStillHeldOutlivesItsDeletion) {
    std::shared_ptr<RecordingInstance> held =
        InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, "100", InstanceSettings());
    std::weak_ptr<RecordingInstance> watch = held;
    InstanceManager::DeleteGPInstance("100");
    // Teardown runs at deletion, not when the last reference goes away.
    EXPECT_EQ(held->mDestoryCount.load(), 1);
    EXPECT_FALSE(watch.expired());
    held.reset();
    // Expiry after this one reset proves that the manager kept no owning reference.
    EXPECT_TRUE(watch.expired());
}

TEST(InstanceManagerConcurrency, ThreadsCreateAndDeleteTheirOwnInstancesSideBySide) {
    // The raised-exception flag is process-wide; an earlier test may have left it set.
    QVExceptionWorker::RestException();
    TempDataFolder folder;
    std::string path = folder.StartMainLog();
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20;
    std::vector<std::jthread> workers;
    for (int index = 0; index < THREADS; ++index) {
        workers.push_back(QVThread::ThreadSafeCreate([index] {
            // Each thread reuses one ID for all its rounds, so a Create succeeds only if the
            // previous round's delete freed it.
            std::string id = "P" + std::to_string(index);
            for (int round = 0; round < ROUNDS; ++round) {
                InstanceManager::Create<RecordingInstance>(RegistryKind::GAMEPLAY, id, InstanceSettings());
                QVLogger::ThreadDebug("round " + std::to_string(round), "TB");
                InstanceManager::GetGPInstance(id);
                InstanceManager::DeleteGPInstance(id);
            }
        }));
    }
    // Destroying a jthread joins it, so all workers have finished before the counts and the log
    // are read.
    workers.clear();
    EXPECT_EQ(InstanceManager::InstanceCount(RegistryKind::GAMEPLAY), 0u);
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
    // Every thread's lines carried its own instance's ID.
    std::vector<std::string> entries = Entries(TempDataFolder::ReadFile(path));
    // Matches a single digit after P, which limits THREADS to 10. A line tagged with the fallback
    // TB doesn't match and would lower the total below 4 * 20 = 80.
    std::regex ownLine(R"(\[P\d\]\[DEBUG\]\tround \d+)");
    int rounds = 0;
    for (const std::string& entry : entries) {
        rounds += std::regex_match(entry, ownLine) ? 1 : 0;
    }
    EXPECT_EQ(rounds, THREADS * ROUNDS);
}

} // namespace
} // namespace GameplayEngine
