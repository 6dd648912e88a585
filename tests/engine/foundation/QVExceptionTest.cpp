/*
 * Checks the error path: constructing a QVException logs its text and a stack and stores the
 * message in QVExceptionWorker, whether or not it is thrown. Failed assertions log a line without
 * raising the flag, and LOCAL_TEST throws a separate failure type. The worker's flag and message
 * are shared by the whole process, so tests reset them around their work. The last two tests use a
 * second thread, to check the channel the text goes to and that flag and message are handed over
 * together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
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

using PalaceTest::SplitLines;

// An instance with nothing but an ID and a full logger, to stand for an engine thread's instance.
using EngineThreadInstance = PalaceTest::StubInstance;

// The texts of the log lines on a channel and level, in order.
std::vector<std::string> TextsOf(const std::string& logText, const std::string& channel,
                                 const std::string& level) {
    std::vector<std::string> texts;
    // The text is what follows this marker: a line ending in "][P5][ERROR]", a tab and "Invalid
    // phase t:7" gives "Invalid phase t:7".
    std::string marker = "][" + channel + "][" + level + "]\t";
    for (const std::string& line : SplitLines(logText)) {
        size_t at = line.find(marker);
        // Stack frames continue on lines of their own without a prefix; the check for the opening
        // bracket skips them.
        if (!line.empty() && line[0] == '[' && at != std::string::npos) {
            texts.push_back(line.substr(at + marker.size()));
        }
    }
    return texts;
}

class QVExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMainLogPath = mFolder.StartMainLog();
        QVExceptionWorker::RestException();
    }
    void TearDown() override { QVExceptionWorker::RestException(); }
    std::string MainLog() { return TempDataFolder::ReadFile(mMainLogPath); }

    TempDataFolder mFolder;
    std::string mMainLogPath;
};

TEST_F(QVExceptionTest, ConstructionLogsTextWithThreadIdAndStackAndRaisesTheFlag) {
    try {
        throw QVException("Deck is empty");
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(), "Deck is empty");
    }
    std::string log = MainLog();
    std::vector<std::string> errors = TextsOf(log, "DEFAULT", "ERROR");
    // Both errors[0] and errors[1] are read below, so fewer than two lines must stop the test
    // here.
    ASSERT_GE(errors.size(), 2u);
    // The thread ID is added in the log line alone; what() and the pending message keep the bare
    // text.
    EXPECT_EQ(errors[0], "Deck is empty t:" + std::to_string(QVThread::GetManagedThreadID()));
    // The stack follows as its own line on DEFAULT; its frames continue on the next lines.
    EXPECT_EQ(errors[1].rfind("  at ", 0), 0u) << errors[1];

    QVExceptionWorker::PendingException pending = QVExceptionWorker::PeekException();
    EXPECT_TRUE(pending.mShowException);
    EXPECT_EQ(pending.mQVExceptionMessage, "Deck is empty");
}

TEST_F(QVExceptionTest, ConstructionFlushesAMemoryCachedMainLog) {
    // Replaces the log from SetUp() with one that holds its lines in memory until a flush.
    std::string path = mFolder.StartMainLog(QVLogger::DEBUG, true, "memory_main.txt");
    QVLogger::Info("line before the failure");
    // Constructed but not thrown, and still alive when the file is read, so the flush must come
    // from the constructor.
    QVException failure("flushed");
    std::string text = TempDataFolder::ReadFile(path);
    EXPECT_NE(text.find("line before the failure"), std::string::npos);
    EXPECT_NE(text.find("flushed t:"), std::string::npos);
}

TEST_F(QVExceptionTest, NotImplementedExceptionPrefixesItsText) {
    try {
        throw QVNotImplementedException("SetAttributes");
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(), "QVNotImplementedException! SetAttributes");
    }
    EXPECT_EQ(QVExceptionWorker::PeekException().mQVExceptionMessage,
              "QVNotImplementedException! SetAttributes");
}

TEST_F(QVExceptionTest, WorkerHandsOverFlagAndMessageTogether) {
    // Constructing an exception reports it; these are never thrown.
    QVException("first");  // NOLINT(bugprone-unused-raii,bugprone-throw-keyword-missing)
    // Overwrites the message of the first: the worker holds one message, not a queue.
    QVException("second"); // NOLINT(bugprone-unused-raii,bugprone-throw-keyword-missing)
    QVExceptionWorker::PendingException taken = QVExceptionWorker::TakeException();
    EXPECT_TRUE(taken.mShowException);
    EXPECT_EQ(taken.mQVExceptionMessage, "second");

    // Taking lowers the flag; the message stays for a scene that opens later.
    QVExceptionWorker::PendingException again = QVExceptionWorker::TakeException();
    EXPECT_FALSE(again.mShowException);
    EXPECT_EQ(again.mQVExceptionMessage, "second");

    QVExceptionWorker::RestException();
    QVExceptionWorker::PendingException cleared = QVExceptionWorker::PeekException();
    EXPECT_FALSE(cleared.mShowException);
    EXPECT_EQ(cleared.mQVExceptionMessage, "");
}

// Set by CheckHandLimit(), so the expected text stays right when code above the call moves.
int gAssertLine = 0;
// The line is taken on the same line as the call, so both statements stay on one line.
// clang-format off
void CheckHandLimit() {
    gAssertLine = __LINE__; QVException::ASSERT(false);
}
// clang-format on

TEST_F(QVExceptionTest, AssertWithoutTextNamesTheCallerAndLine) {
    // Has to run before the pattern is built, because gAssertLine is 0 until then.
    CheckHandLimit();
    std::vector<std::string> errors = TextsOf(MainLog(), "DEFAULT", "ERROR");
    // One line and not two: a failed assertion logs no stack, unlike a constructed QVException.
    ASSERT_EQ(errors.size(), 1u);
    // The leading .* takes in whatever stands before the bare function name.
    std::regex expected(".*CheckHandLimit:" + std::to_string(gAssertLine));
    EXPECT_TRUE(std::regex_match(errors[0], expected)) << errors[0];
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

TEST_F(QVExceptionTest, AssertLogsOnlyWhenFalseAndNeverRaises) {
    QVException::ASSERT(true);
    QVException::ASSERT(true, "never shown");
    QVException::ASSERT(false, "Invalid ticks 0! Should be larger than 0!");
    // The arguments fill the numbered places in order: {0} becomes -2 and {1} becomes 0.
    QVException::ASSERT(false, "Invalid ticks {0}! Should be larger than {1}!", -2, 0);
    QVException::ASSERT(true, "{0}", "not formatted either");
    // Of the five calls above, the two with a false condition leave a line each.
    std::vector<std::string> errors = TextsOf(MainLog(), "DEFAULT", "ERROR");
    EXPECT_EQ(errors, (std::vector<std::string>{"Invalid ticks 0! Should be larger than 0!",
                                                "Invalid ticks -2! Should be larger than 0!"}));
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

TEST_F(QVExceptionTest, LocalTestRaisesAPlainFailureWithoutReport) {
    EXPECT_NO_THROW(QVException::LOCAL_TEST(true, "fine"));
    // FAIL() normally returns from the test instead of throwing, so neither handler catches it.
    // The QVException handler stands first: a failure type derived from QVException would end up
    // there and fail the test.
    try {
        QVException::LOCAL_TEST(false, "HP of P1 should be 3");
        FAIL() << "no failure raised";
    } catch (const QVException&) {
        FAIL() << "LOCAL_TEST must not raise a QVException";
    } catch (const LocalTestFailure& failure) {
        EXPECT_STREQ(failure.what(), "HP of P1 should be 3");
    }
    // The failed check is logged at DEBUG, and the one that passed leaves nothing.
    EXPECT_EQ(TextsOf(MainLog(), "DEFAULT", "DEBUG"), (std::vector<std::string>{"HP of P1 should be 3"}));
    EXPECT_TRUE(TextsOf(MainLog(), "DEFAULT", "ERROR").empty());
    EXPECT_FALSE(QVExceptionWorker::PeekException().mShowException);
}

TEST_F(QVExceptionTest, ThreadExceptionHandlerRaisesTheFullText) {
    try {
        // The standard exception is turned into a QVException whose text starts with the name of
        // the original type.
        QVException::ThreadExceptionHandler(std::out_of_range("index 9"));
        FAIL() << "no exception raised";
    } catch (const QVException& exception) {
        EXPECT_STREQ(exception.what(), "std::out_of_range: index 9");
    }
}

TEST(QVExceptionConcurrency, OnAnEngineThreadTheTextGoesToTheInstanceChannel) {
    TempDataFolder folder;
    std::string path = folder.StartMainLog();
    QVExceptionWorker::RestException();
    // Declared outside the block below, so it outlives the engine thread that registers its
    // address.
    EngineThreadInstance instance("P5");
    std::atomic<int32_t> engineThreadID{0};
    {
        // The end of this block joins the thread, so the log and engineThreadID are complete when
        // they are read.
        std::jthread engine = QVThread::ThreadSafeCreate([&] {
            engineThreadID = QVThread::GetManagedThreadID();
            // Mapped before the throw, because the channel of the text follows from the instance
            // of the current thread.
            InstanceManager::AddThreadInstance(engineThreadID, &instance);
            try {
                throw QVException("Invalid phase");
            } catch (const QVException&) {
            }
            // Undone before the thread ends, so that the map does not keep the address of a local
            // object.
            InstanceManager::RemoveThreadInstance(engineThreadID, false);
        });
    }
    std::string log = TempDataFolder::ReadFile(path);
    EXPECT_EQ(TextsOf(log, "P5", "ERROR"),
              (std::vector<std::string>{"Invalid phase t:" + std::to_string(engineThreadID)}));
    // The stack stays on DEFAULT while its text went to P5, so one line is left here instead of
    // two.
    std::vector<std::string> defaultErrors = TextsOf(log, "DEFAULT", "ERROR");
    ASSERT_EQ(defaultErrors.size(), 1u);
    EXPECT_EQ(defaultErrors[0].rfind("  at ", 0), 0u);
    QVExceptionWorker::PendingException pending = QVExceptionWorker::TakeException();
    EXPECT_TRUE(pending.mShowException);
    EXPECT_EQ(pending.mQVExceptionMessage, "Invalid phase");
    QVExceptionWorker::RestException();
}

TEST(QVExceptionConcurrency, MainThreadNeverSeesTheFlagWithoutItsMessage) {
    TempDataFolder folder;
    folder.StartMainLog(QVLogger::DEFAULT);
    QVExceptionWorker::RestException();
    std::atomic<bool> done{false};
    std::jthread failing = QVThread::ThreadSafeCreate([&] {
        for (int index = 0; index < 200; ++index) {
            QVExceptionWorker::SetException("failure " + std::to_string(index));
        }
        // Set after the last message is stored, which the loop below relies on.
        done = true;
    });
    int seen = 0;
    // done is read first: once it is true no more messages follow, so a lowered flag means that
    // everything was taken. In the other order, a message stored between the two reads could be
    // missed.
    while (!done || QVExceptionWorker::PeekException().mShowException) {
        QVExceptionWorker::PendingException pending = QVExceptionWorker::TakeException();
        if (pending.mShowException) {
            ++seen;
            EXPECT_EQ(pending.mQVExceptionMessage.rfind("failure ", 0), 0u);
        }
    }
    failing.join();
    // Failures may overwrite one another between two takes, so the count is not fixed, but the
    // last one is still picked up.
    EXPECT_GE(seen, 1);
    QVExceptionWorker::RestException();
}

} // namespace
} // namespace GameplayEngine
