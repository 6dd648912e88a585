/*
 * Tests the file logger through its static main, memory and replay logs and through separate
 * QVLogger objects, largely by reading files back and matching whole lines. A line that passes the
 * level check gets a prefix and goes to the file or to a memory buffer, which is written on a
 * flush or close; replay logs skip the prefix. The static logs outlive a test, so the fixture
 * begins with a closed replay log and a new main log. Later tests cover routing by thread, data
 * folder paths and concurrent writers.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/InstanceSettings.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/InstanceManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StubInstance.h"
#include "tests/support/TempDataFolder.h"

namespace GameplayEngine {
namespace {

using PalaceTest::TempDataFolder;

// The least an instance needs for its logger: an ID and the logger its settings ask for.
class LoggingInstance : public PalaceTest::StubInstance {
public:
    // The logger kind is a parameter so that one test can set full, memory and dummy loggers side
    // by side.
    LoggingInstance(std::string id, InstanceSettings::LoggerType kind)
        : StubInstance(std::move(id), InstanceSettings(1, kind)) {}
};

using PalaceTest::SplitLines;

// "[yy-MM-dd HH:mm:ss.ff][channel][LEVEL]\t" + text, with the text given as a regular expression.
std::regex LinePattern(const std::string& channel, const std::string& level, const std::string& text) {
    // Channel, level and text go in as regular expressions, so callers must escape special
    // characters, as in "at Load\\(\\)". The brackets and the tab of the prefix are escaped here.
    return std::regex(R"(^\[\d\d-\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\]\[)" + channel + R"(\]\[)" + level +
                      R"(\]\t)" + text + "$");
}

int CountMatching(const std::vector<std::string>& lines, const std::regex& pattern) {
    int count = 0;
    for (const std::string& line : lines) {
        // regex_match needs the whole line to fit, so a line with extra text before or after does
        // not count.
        if (std::regex_match(line, pattern)) {
            ++count;
        }
    }
    return count;
}

// Records the console output for the life of the object.
using ConsoleCapture = PalaceTest::LogCapture;

class QVLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A replay log that an earlier test left open would otherwise take this test's first record.
        QVLogger::CloseReplayLog();
        // Init() keeps a main log that is still live, so a test needs this helper to get a log
        // file of its own.
        mMainLogPath = mFolder.StartMainLog();
    }
    // Reads the file anew on each call, so a test can look again after writing more.
    std::vector<std::string> MainLogLines() { return SplitLines(TempDataFolder::ReadFile(mMainLogPath)); }

    TempDataFolder mFolder;
    std::string mMainLogPath;
};

TEST_F(QVLoggerTest, LineCarriesTimeChannelLevelAndTabBeforeTheText) {
    QVLogger::Info("Hello table", "DEFAULT");
    QVLogger::Error("seat lost", "P17");
    std::vector<std::string> lines = MainLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], LinePattern("DEFAULT", "INFO", "Hello table"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], LinePattern("P17", "ERROR", "seat lost"))) << lines[1];
}

// A line is written when its level does not lie above the level of the log; mWritten holds the
// expected outcome.
struct LevelCase {
    int mLogLevel;
    int mLineLevel;
    bool mWritten;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter
// when a case fails.
void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << "line level " << c.mLineLevel << " at log level " << c.mLogLevel
         << (c.mWritten ? ": written" : ": dropped");
}

class QVLoggerLevelTest : public ::testing::TestWithParam<LevelCase> {
protected:
    // A folder of its own is enough here: the test builds its QVLogger directly and leaves the
    // main log alone.
    TempDataFolder mFolder;
};

TEST_P(QVLoggerLevelTest, DropsLinesAboveTheLogsLevel) {
    const LevelCase& param = GetParam();
    std::string path = mFolder.FilePath("levels.txt");
    {
        // The third argument turns console output on and the fourth holds lines in memory; both
        // are off, so lines go to the file.
        QVLogger log(path, param.mLogLevel, false, false);
        log.writeline("probe", "DEFAULT", param.mLineLevel);
        // Closes the log before the file is read. The closing lines it adds do not contain the
        // word searched for.
        log.destroy();
    }
    bool written = TempDataFolder::ReadFile(path).find("probe") != std::string::npos;
    EXPECT_EQ(written, param.mWritten);
}

// The pairs sit on both sides of the limit: a DEBUG log takes DEBUG lines but drops REPLAY ones,
// and an ERROR log takes ERROR but drops INFO.
INSTANTIATE_TEST_SUITE_P(QVLogger, QVLoggerLevelTest,
                         ::testing::Values(LevelCase{QVLogger::DEBUG, QVLogger::REPLAY, false},
                                           LevelCase{QVLogger::DEBUG, QVLogger::DEBUG, true},
                                           LevelCase{QVLogger::DEBUG, QVLogger::INFO, true},
                                           LevelCase{QVLogger::DEBUG, QVLogger::DEFAULT, true},
                                           LevelCase{QVLogger::ERROR, QVLogger::INFO, false},
                                           LevelCase{QVLogger::ERROR, QVLogger::ERROR, true},
                                           LevelCase{QVLogger::REPLAY, QVLogger::REPLAY, true}));

TEST_F(QVLoggerTest, FormatOperationsWriteOnDefaultAndDebugFormatAtInfo) {
    QVLogger::ErrorFormat("{0} failed {1} times", "draw", 3);
    QVLogger::InfoFormat("speed {0}", 2);
    // Booleans are written with a capital, so true becomes "True", and the line carries INFO in
    // spite of the operation's name.
    QVLogger::DebugFormat("shown {0}", true);
    std::vector<std::string> lines = MainLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], LinePattern("DEFAULT", "ERROR", "draw failed 3 times")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], LinePattern("DEFAULT", "INFO", "speed 2"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], LinePattern("DEFAULT", "INFO", "shown True"))) << lines[2];
}

// The main file log is buffered, yet what a wrapped thread logged is in the file once the thread has
// ended, and an error line is there at once (a crash may follow it). The file is read as it is on disk,
// without a flush of the test's own.
TEST_F(QVLoggerTest, BufferedLinesReachTheFileWhenTheirThreadEndsAndErrorsAtOnce) {
    // Opens the file by itself instead of using ReadFile(), so that the check sees just what has
    // reached the disk.
    auto onDisk = [this] {
        std::ifstream file(mMainLogPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    // join() waits for the end of the thread, and with it for the flush that the next line looks
    // for.
    QVThread::ThreadSafeCreate([] { QVLogger::Info("from a worker", "DEFAULT"); }, "LogWorker").join();
    EXPECT_NE(onDisk().find("from a worker"), std::string::npos);
    // Written from the test's own thread, which does not end here, so the error level alone must
    // bring the line to disk.
    QVLogger::Error("the seat was lost", "DEFAULT");
    EXPECT_NE(onDisk().find("the seat was lost"), std::string::npos);
}

TEST_F(QVLoggerTest, ReplayLevelLogWritesEveryLevelUnformatted) {
    std::string path = mFolder.FilePath("replay_raw.txt");
    {
        QVLogger log(path, QVLogger::REPLAY, false, false);
        // At replay level the log takes even an ERROR line, and writes the text without time,
        // channel or level.
        log.writeline("{\"a\":1}", "DEFAULT", QVLogger::ERROR);
        log.writeline("second", "P1", QVLogger::REPLAY);
        log.destroy();
    }
    // destroy() of a replay log leaves no "Logger Destoryed" lines behind.
    EXPECT_EQ(TempDataFolder::ReadFile(path), "{\"a\":1}\nsecond\n");
}

TEST_F(QVLoggerTest, ExistingLogFileIsAppendedTo) {
    std::string path = mFolder.FilePath("earlier.txt");
    {
        // The inner scope closes this stream, so its line is in the file before the logger opens
        // it.
        std::ofstream earlier(path);
        earlier << "line of an earlier run\n";
    }
    {
        QVLogger log(path, QVLogger::DEBUG, false, false);
        log.writeline("new line", "DEFAULT", QVLogger::INFO);
        log.destroy();
    }
    std::vector<std::string> lines = SplitLines(TempDataFolder::ReadFile(path));
    // At least two, not exactly two: destroy() adds closing lines after the new one.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "line of an earlier run");
    EXPECT_TRUE(std::regex_match(lines[1], LinePattern("DEFAULT", "INFO", "new line")));
}

TEST_F(QVLoggerTest, DestroyWritesTheClosingLineAndLaterLinesAreDroppedUntilInit) {
    QVLogger::Info("before");
    QVLogger::Destroy();
    QVLogger::Info("after destroy");
    std::vector<std::string> lines = MainLogLines();
    // The three lines are the first text, the closing line and an empty one, so the text logged
    // after Destroy() left no trace.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], LinePattern("DEFAULT", "INFO", "before")));
    EXPECT_EQ(lines[1], "************ Logger Destoryed ************");
    EXPECT_EQ(lines[2], "");

    std::string fresh = mFolder.FilePath("fresh.txt");
    // With the old main log destroyed, Init() opens a new one; while one is live it would do
    // nothing.
    QVLogger::Init(fresh, QVLogger::DEBUG, false, false);
    QVLogger::Info("into the new log");
    EXPECT_NE(TempDataFolder::ReadFile(fresh).find("into the new log"), std::string::npos);
    EXPECT_EQ(TempDataFolder::ReadFile(mMainLogPath).find("after destroy"), std::string::npos);
}

TEST_F(QVLoggerTest, InitKeepsALiveMainLog) {
    std::string other = mFolder.FilePath("other.txt");
    QVLogger::Init(other, QVLogger::DEBUG, false, false);
    QVLogger::Info("still the first log");
    // The second Init() is ignored so early that its file is not even created.
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(MainLogLines().size(), 1u);
}

TEST_F(QVLoggerTest, MemoryCachedMainLogReachesItsFileOnlyOnFlush) {
    // Passing true keeps the lines of this main log in memory.
    std::string path = mFolder.StartMainLog(QVLogger::DEBUG, true, "memory_main.txt");
    QVLogger::Info("held in memory");
    // Checked before the flush; without this the test would also pass for a log that writes at
    // once.
    EXPECT_EQ(TempDataFolder::ReadFile(path).find("held in memory"), std::string::npos);
    QVLogger::FlushAll();
    EXPECT_EQ(CountMatching(SplitLines(TempDataFolder::ReadFile(path)),
                            LinePattern("DEFAULT", "INFO", "held in memory")),
              1);
}

TEST_F(QVLoggerTest, FlushAllCopiesTheMemoryLogIntoOneMemLineAndEmptiesIt) {
    std::string memoryPath = mFolder.FilePath("Log_PredictorGP.txt");
    // The memory log is separate from the main log, and its lines carry the channel given to
    // MemoryLog().
    QVLogger::InitMemoryCacheLogger(memoryPath, QVLogger::DEBUG);
    QVLogger::MemoryLog("roll-out 1 scored 5", "P2_7", QVLogger::INFO);

    QVLogger::FlushAll();
    // FlushAll() writes the buffer to two places: the memory log's own file and, as a single MEM
    // record, the main log.
    std::vector<std::string> lines = MainLogLines();
    // The MEM line holds the memory log's own formatted line, and then its line break.
    EXPECT_EQ(
        CountMatching(lines, LinePattern("MEM", "DEBUG", R"(\[.*\]\[P2_7\]\[INFO\]\troll-out 1 scored 5)")),
        1);
    // Kept for comparison: after the second flush the file must still have exactly this content.
    std::string memoryFile = TempDataFolder::ReadFile(memoryPath);
    EXPECT_NE(memoryFile.find("roll-out 1 scored 5"), std::string::npos);

    // The buffer was emptied: a second flush copies nothing again.
    QVLogger::FlushAll();
    EXPECT_EQ(CountMatching(MainLogLines(), LinePattern("MEM", "DEBUG", ".*roll-out 1 scored 5")), 1);
    EXPECT_EQ(TempDataFolder::ReadFile(memoryPath), memoryFile);
    // The memory log is static and a second initialization is ignored, so leaving it open would
    // keep later tests from opening theirs.
    QVLogger::CloseMemoryCacheLogger();
}

TEST_F(QVLoggerTest, MemoryLogIsCreatedOnceAndClosingItKeepsUnflushedLines) {
    std::string memoryPath = mFolder.FilePath("mem_a.txt");
    std::string ignoredPath = mFolder.FilePath("mem_b.txt");
    // Lost for good: without a memory log the line is not kept for one that is opened later.
    QVLogger::MemoryLog("dropped, no memory log yet", "P1", QVLogger::INFO);
    QVLogger::InitMemoryCacheLogger(memoryPath, QVLogger::INFO);
    // Changes neither path nor level. The DEBUG line below is dropped because the INFO level of
    // the first call still holds.
    QVLogger::InitMemoryCacheLogger(ignoredPath, QVLogger::DEBUG);
    QVLogger::MemoryLog("kept", "P1", QVLogger::INFO);
    QVLogger::MemoryLog("above the level", "P1", QVLogger::DEBUG);
    // No flush came before, so the kept line can reach the file just through this close.
    QVLogger::CloseMemoryCacheLogger();

    std::string text = TempDataFolder::ReadFile(memoryPath);
    EXPECT_NE(text.find("kept"), std::string::npos);
    EXPECT_EQ(text.find("above the level"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(ignoredPath));
    EXPECT_FALSE(QVLogger::HasMemoryCacheLogger());
}

TEST_F(QVLoggerTest, LogContentReturnsTheWholeFileAndLaterLinesAppend) {
    QVLogger::Info("first");
    QVLogger::Info("second");
    // Reading the content must leave the log open at its end, which the third line below confirms.
    std::string content = QVLogger::LogContent();
    EXPECT_EQ(content, TempDataFolder::ReadFile(mMainLogPath));
    EXPECT_EQ(SplitLines(content).size(), 2u);

    QVLogger::Info("third");
    std::vector<std::string> lines = MainLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[2], LinePattern("DEFAULT", "INFO", "third")));
}

TEST_F(QVLoggerTest, FirstReplayRecordOpensACommandListInTheDataFolder) {
    // This needs the CloseReplayLog() in SetUp(); with a replay log already open, the record below
    // would go there and no new file would appear.
    ASSERT_EQ(QVLogger::GetReplayLogPath(), "");
    // The ordered type keeps Target before Args as inserted. The plain json type sorts its keys
    // and would not give the exact text compared below.
    nlohmann::ordered_json content;
    content["Target"] = "Card_3";
    content["Args"] = nlohmann::ordered_json::array({1, "x"});
    QVLogger::ReplayerLog(content, "Call", 42);

    std::string replayPath = QVLogger::GetReplayLogPath();
    std::string name = std::filesystem::path(replayPath).filename().string();
    EXPECT_EQ(std::filesystem::path(replayPath).parent_path().string(), mFolder.Path());
    // The parts after the year have one or two digits, since they are written without leading
    // zeros.
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(CommandList_\d{4}_\d{1,2}_\d{1,2}_\d{1,2}_\d{1,2}\.txt)")))
        << name;
    EXPECT_EQ(
        CountMatching(MainLogLines(), LinePattern("DEFAULT", "INFO", "Init Replay Logger at " + replayPath)),
        1);

    QVLogger::ReplayerLog(nlohmann::ordered_json("All"), "Action", -1);
    // Closed before the file is compared, so that both records are complete in it; the path is
    // empty again afterwards.
    QVLogger::CloseReplayLog();
    EXPECT_EQ(TempDataFolder::ReadFile(replayPath),
              "{\"Timestamp\":42,\"Type\":\"Call\",\"Content\":{\"Target\":\"Card_3\",\"Args\":[1,\"x\"]}}\n"
              "{\"Timestamp\":-1,\"Type\":\"Action\",\"Content\":\"All\"}\n");
    EXPECT_EQ(QVLogger::GetReplayLogPath(), "");
}

TEST_F(QVLoggerTest, SecondInitReplayIsIgnoredAndAReopenedReplayAppends) {
    std::string first = mFolder.FilePath("replay/17_Ann/CommandList.txt");
    std::string second = mFolder.FilePath("other_replay.txt");
    QVLogger::InitReplay(first, false);
    QVLogger::InitReplay(second, false);
    EXPECT_EQ(QVLogger::GetReplayLogPath(), first);
    EXPECT_FALSE(std::filesystem::exists(second));
    // Counted before the log is reopened further down, because opening it again logs another line
    // of this form.
    EXPECT_EQ(CountMatching(MainLogLines(), LinePattern("DEFAULT", "INFO", "Init Replay Logger at .*")), 1);

    QVLogger::ReplayerLog(1, "Call", 1);
    QVLogger::CloseReplayLog();
    // Now the path is accepted again, since no replay log is open, and record 2 follows record 1
    // in the same file.
    QVLogger::InitReplay(first, false);
    QVLogger::ReplayerLog(2, "Call", 2);
    QVLogger::CloseReplayLog();
    EXPECT_EQ(TempDataFolder::ReadFile(first), "{\"Timestamp\":1,\"Type\":\"Call\",\"Content\":1}\n"
                                               "{\"Timestamp\":2,\"Type\":\"Call\",\"Content\":2}\n");
}

TEST_F(QVLoggerTest, ReplayRecordWithBrokenUtf8IsStillWritten) {
    std::string path = mFolder.FilePath("broken.txt");
    QVLogger::InitReplay(path, false);
    // The byte 0xff cannot occur in UTF-8, and the JSON library throws on it in its default strict
    // mode, so the logger has to write the record another way.
    QVLogger::ReplayerLog(nlohmann::ordered_json(std::string("bad \xff byte")), "Action", 3);
    QVLogger::CloseReplayLog();
    std::string text = TempDataFolder::ReadFile(path);
    // Just the timestamp is checked, which leaves open how the bad byte is shown.
    EXPECT_NE(text.find("\"Timestamp\":3"), std::string::npos);
}

TEST_F(QVLoggerTest, DiscardedLogWritesGameClosedLines) {
    std::string path = mFolder.FilePath("closed.txt");
    {
        // destroy() is not called, so the closing lines come from the destructor at the end of
        // this block.
        QVLogger log(path, QVLogger::DEBUG, false, false);
        log.writeline("last words", "DEFAULT", QVLogger::INFO);
    }
    std::vector<std::string> lines = SplitLines(TempDataFolder::ReadFile(path));
    // The four lines are the text, two closing lines and an empty one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "************ GAME CLOSED - 1 ************");
    EXPECT_EQ(lines[2], "************ GAME CLOSED ************");
    EXPECT_EQ(lines[3], "");
}

TEST_F(QVLoggerTest, DiscardedMemoryCachedLogKeepsItsBufferedLines) {
    std::string path = mFolder.FilePath("closed_memory.txt");
    {
        // The fourth argument keeps the lines in memory, so the destructor must write them out
        // before the closing lines.
        QVLogger log(path, QVLogger::DEBUG, false, true);
        log.writeline("buffered only", "DEFAULT", QVLogger::INFO);
    }
    std::string text = TempDataFolder::ReadFile(path);
    EXPECT_NE(text.find("buffered only"), std::string::npos);
    EXPECT_NE(text.find("************ GAME CLOSED ************"), std::string::npos);
}

TEST_F(QVLoggerTest, DestructorGivesUpAfterThreeAttemptsToReopenItsFile) {
    std::string folder = mFolder.FilePath("vanishing");
    std::filesystem::create_directories(folder);
    // Without a wait between attempts the test does not sleep. The value is static, so it is set
    // again below for the tests that follow.
    QVLogger::SetReopenWait(std::chrono::milliseconds(0));
    // Created before the logger's block, so it is still recording when the destructor prints its
    // failures.
    ConsoleCapture console;
    {
        QVLogger log(folder + "/log.txt", QVLogger::DEBUG, false, false);
        // The logger is still alive here; its destructor then finds no folder in which to reopen
        // the file.
        std::filesystem::remove_all(folder);
    }
    QVLogger::SetReopenWait(std::chrono::milliseconds(1000));
    int attempts = 0;
    for (const std::string& line : console.Lines()) {
        if (line.find("Cannot reopen log file") != std::string::npos) {
            ++attempts;
        }
    }
    // Compared with the class's own constant, so the test follows a change to the number of
    // attempts.
    EXPECT_EQ(attempts, QVLogger::REOPEN_ATTEMPTS);
}

TEST_F(QVLoggerTest, ConsoleFlagDecidesWhetherLinesArePrinted) {
    std::string path = mFolder.FilePath("console.txt");
    ConsoleCapture console;
    // Built with console output off, unlike the main log that StartMainLog() opened.
    QVLogger quiet(path, QVLogger::DEBUG, false, false);
    quiet.writeline("silent", "DEFAULT", QVLogger::INFO);
    QVLogger::Info("printed");
    std::vector<std::string> lines = console.Lines();
    // Two lines were logged but one was printed, and it is the one from the main log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], LinePattern("DEFAULT", "INFO", "printed")));
    // Ends the log by hand, so the destructor does not treat it as discarded.
    quiet.destroy();
}

struct NimboCase {
    int mType;
    bool mLogged;
};

void PrintTo(const NimboCase& c, std::ostream* out) {
    *out << "type " << c.mType << (c.mLogged ? ": logged" : ": not logged");
}

// Adds the parameter through WithParamInterface, because QVLoggerTest already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class QVLoggerNimboTest : public QVLoggerTest, public ::testing::WithParamInterface<NimboCase> {};

TEST_P(QVLoggerNimboTest, EngineMessagesOtherThanLogAndExceptionBecomeErrorLines) {
    QVLogger::HandleNimboError("texture missing", "at Load()", GetParam().mType);
    // Message and stack are joined by " - ". The parentheses are escaped because the text is used
    // as a pattern.
    int count =
        CountMatching(MainLogLines(), LinePattern("DEFAULT", "ERROR", "texture missing - at Load\\(\\)"));
    EXPECT_EQ(count, GetParam().mLogged ? 1 : 0);
}

// NIMBO_EXCEPTION is left out because that type throws; the next test covers it.
INSTANTIATE_TEST_SUITE_P(QVLogger, QVLoggerNimboTest,
                         ::testing::Values(NimboCase{QVLogger::NIMBO_ERROR, true},
                                           NimboCase{QVLogger::NIMBO_ASSERT, true},
                                           NimboCase{QVLogger::NIMBO_WARNING, true},
                                           NimboCase{QVLogger::NIMBO_LOG, false}));

TEST_F(QVLoggerTest, EngineExceptionMessageRaisesAQVException) {
    // The fixture resets logs but not the exception worker, so this test clears the worker before
    // and after.
    QVExceptionWorker::RestException();
    try {
        QVLogger::HandleNimboError("null reference", "at Update()", QVLogger::NIMBO_EXCEPTION);
        FAIL() << "no exception raised";
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(), "null reference - at Update()");
    }
    EXPECT_TRUE(QVExceptionWorker::PeekException().mShowException);
    QVExceptionWorker::RestException();
}

// The thread-routed operations and the instance loggers.
class QVLoggerRoutingTest : public QVLoggerTest {
protected:
    // Unmaps the test's own thread even when an assertion ended the test early; otherwise the map
    // would keep the address of an instance that is gone.
    void TearDown() override { InstanceManager::RemoveThreadInstance(QVThread::GetManagedThreadID(), true); }
};

TEST_F(QVLoggerRoutingTest, ThreadLinesFollowTheMappedInstancesLoggerKind) {
    LoggingInstance full("100", InstanceSettings::LoggerType::FULL_LOG);
    LoggingInstance memory("P3_9", InstanceSettings::LoggerType::MEMORY_LOG);
    LoggingInstance dummy("P4_9", InstanceSettings::LoggerType::DUMMY_LOG);
    std::string memoryPath = mFolder.FilePath("memory.txt");
    // Has to be open before the look-ahead line is logged, since lines for an absent memory log
    // are dropped.
    QVLogger::InitMemoryCacheLogger(memoryPath, QVLogger::DEBUG);
    int32_t self = QVThread::GetManagedThreadID();

    QVLogger::ThreadDebug("unmapped debug", "TB");
    // Adding the same thread again replaces its instance, so one thread can go through the three
    // logger kinds in turn.
    InstanceManager::AddThreadInstance(self, &full);
    QVLogger::ThreadDebug("engine debug", "TB");
    QVLogger::ThreadError("engine error", "TB");
    InstanceManager::AddThreadInstance(self, &memory);
    QVLogger::ThreadError("look-ahead error", "TB");
    InstanceManager::AddThreadInstance(self, &dummy);
    QVLogger::ThreadError("dropped error", "TB");
    // Without a mapping the line goes to the main log again, under the channel passed in.
    InstanceManager::RemoveThreadInstance(self, true);
    QVLogger::ThreadError("unmapped error", "TB");
    QVLogger::CloseMemoryCacheLogger();

    std::vector<std::string> lines = MainLogLines();
    // Six lines were logged, but the memory line goes to its own file and the dummy logger drops
    // its line. The two mapped lines carry the instance's ID 100 instead of TB.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], LinePattern("TB", "DEBUG", "unmapped debug"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], LinePattern("100", "DEBUG", "engine debug"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], LinePattern("100", "ERROR", "engine error"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], LinePattern("TB", "ERROR", "unmapped error"))) << lines[3];
    std::vector<std::string> memoryLines = SplitLines(TempDataFolder::ReadFile(memoryPath));
    EXPECT_EQ(CountMatching(memoryLines, LinePattern("P3_9", "ERROR", "look-ahead error")), 1);
    EXPECT_EQ(TempDataFolder::ReadFile(memoryPath).find("dropped"), std::string::npos);
}

TEST_F(QVLoggerRoutingTest, InstanceLoggerFormatsItsArgumentsOnTheInstanceChannel) {
    LoggingInstance full("100", InstanceSettings::LoggerType::FULL_LOG);
    full.GetLogger()->Info("ID:{0} is registerd", "Card_1");
    full.GetLogger()->Debug("{0} of {1}", 2, 3);
    // Without arguments the text is not formatted, so the braces appear as they are.
    full.GetLogger()->Error("plain {0}");
    std::vector<std::string> lines = MainLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], LinePattern("100", "INFO", "ID:Card_1 is registerd")));
    EXPECT_TRUE(std::regex_match(lines[1], LinePattern("100", "DEBUG", "2 of 3")));
    EXPECT_TRUE(std::regex_match(lines[2], LinePattern("100", "ERROR", "plain \\{0\\}")));
}

TEST_F(QVLoggerTest, DefaultMainLogPathIsInThePersistentDataFolder) {
    std::string path = QVLogger::GenerateLogPath();
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), mFolder.Path());
    std::string name = std::filesystem::path(path).filename().string();
    // Month and day start at 1, while hour and minute may be 0. The pattern refuses leading zeros:
    // 7 fits but 07 does not.
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(log_\d{4}_[1-9]\d?_[1-9]\d?_(0|[1-9]\d?)_(0|[1-9]\d?)\.txt)")))
        << name;
}

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        // The old value is copied below, because the pointer from getenv() may no longer hold once
        // the variable changes.
        const char* old = std::getenv(name);
        mHadValue = old != nullptr;
        mOldValue = mHadValue ? old : "";
        // A null value removes the variable, which differs from setting it to an empty text.
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // mHadValue tells a variable that was absent from one that was empty, so each is put back
        // as it was.
        if (mHadValue) {
            setenv(mName.c_str(), mOldValue.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }

private:
    std::string mName;
    bool mHadValue = false;
    std::string mOldValue;
};

TEST(QVPaths, DefaultFolderFollowsXdgDataHomeThenHome) {
    struct PathCase {
        const char* mXdgDataHome;
        const char* mHome;
        std::string mExpected;
    };
    // The expected paths show that a trailing slash does not double, and that a relative, absent
    // or empty XDG_DATA_HOME leads to the folder under HOME.
    const std::vector<PathCase> cases = {
        {"/data/xdg", "/home/ann", "/data/xdg/palace-court"},
        {"/data/xdg/", "/home/ann", "/data/xdg/palace-court"},
        // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
        {"relative/xdg", "/home/ann", "/home/ann/.local/share/palace-court"},
        {nullptr, "/home/ann", "/home/ann/.local/share/palace-court"},
        {"", "/home/ann/", "/home/ann/.local/share/palace-court"},
    };
    for (const PathCase& pathCase : cases) {
        // Both guards end with each round, so a case starts from the real environment and not from
        // the previous case.
        ScopedEnv xdg("XDG_DATA_HOME", pathCase.mXdgDataHome);
        ScopedEnv home("HOME", pathCase.mHome);
        // Streaming a null char pointer is not allowed, so the unset case gets a text of its own.
        EXPECT_EQ(QVPaths::DefaultPersistentDataPath(), pathCase.mExpected)
            << (pathCase.mXdgDataHome ? pathCase.mXdgDataHome : "(unset)");
    }
}

TEST(QVPaths, OverrideIsCreatedOnDemandAndAnEmptyOneRestoresTheDefault) {
    TempDataFolder folder;
    std::string nested = folder.FilePath("custom/data");
    // The trailing slash is dropped from the stored path, and the two missing folder levels are
    // created.
    QVPaths::SetPersistentDataPath(nested + "/");
    EXPECT_EQ(QVPaths::GetPersistentDataPath(), nested);
    EXPECT_TRUE(std::filesystem::is_directory(nested));

    {
        // Sends the default into the test folder, so that dropping the override does not touch the
        // user's real data folder.
        ScopedEnv xdg("XDG_DATA_HOME", folder.FilePath("xdg").c_str());
        QVPaths::SetPersistentDataPath("");
        EXPECT_EQ(QVPaths::GetPersistentDataPath(), folder.FilePath("xdg/palace-court"));
    }
    // The folder's destructor puts its own previous folder back.
    QVPaths::SetPersistentDataPath(folder.Path());
}

TEST(QVLoggerConcurrency, LinesFromManyThreadsStayWhole) {
    TempDataFolder folder;
    std::string path = folder.StartMainLog();
    constexpr int THREADS = 4;
    constexpr int LINES = 200;
    std::vector<std::jthread> writers;
    for (int index = 0; index < THREADS; ++index) {
        // index is captured by value, because the loop changes it while the thread runs; LINES is
        // a constant and needs no capture.
        writers.push_back(QVThread::ThreadSafeCreate([index] {
            for (int line = 0; line < LINES; ++line) {
                QVLogger::Info("writer " + std::to_string(index) + " line " + std::to_string(line), "W");
                if (line % 50 == 0) {
                    QVLogger::FlushAll();
                }
            }
        }));
    }
    // Destroying the jthreads joins them, so all writers are done before the file is read.
    writers.clear();
    std::vector<std::string> lines = SplitLines(TempDataFolder::ReadFile(path));
    // 4 * 200 = 800 lines. A torn or merged line would change this total or fail the pattern
    // below, so both counts are needed.
    EXPECT_EQ(lines.size(), static_cast<size_t>(THREADS * LINES));
    EXPECT_EQ(CountMatching(lines, LinePattern("W", "INFO", R"(writer \d line \d+)")), THREADS * LINES);
}

} // namespace
} // namespace GameplayEngine
