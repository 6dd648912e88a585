#include "client/foundation/QVEventDispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "tests/client/ClientTestSupport.h"

namespace PalaceClientTests {
namespace {

using PalaceClient::IQVEventListener;
using PalaceClient::QVEvent;
using PalaceClient::QVEventDispatcher;
using PalaceClient::QVEventType;

struct Recorder : IQVEventListener {
    std::string mName;
    std::vector<std::string>* mLog = nullptr;
    bool mThrows = false;
    std::thread::id mThread;
    void HandleEvent(const QVEvent& event) override {
        mThread = std::this_thread::get_id();
        mLog->push_back(mName + ":" + PalaceClient::QVEventTypeName(event.mEventType));
        if (mThrows)
            throw std::runtime_error("listener failed");
    }
};

class QVEventDispatcherTest : public ClientFixture {
protected:
    std::shared_ptr<Recorder> Make(const std::string& name) {
        auto recorder = std::make_shared<Recorder>();
        recorder->mName = name;
        recorder->mLog = &mLog;
        return recorder;
    }
    void Frame() { mRuntime->Step(1.0 / 60); }
    QVEventDispatcher& Bus() {
        QVEventDispatcher& bus = QVEventDispatcher::Instance();
        bus.EnsureFrameHost();
        return bus;
    }
    std::vector<std::string> mLog;
};

TEST_F(QVEventDispatcherTest, RegistrationsApplyBeforeDeliveryAndRemovalsToo) {
    auto a = Make("a");
    Bus().AddListener(QVEventType::OnCardLevelUp, a);
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardLevelUp, std::nullopt));
    EXPECT_TRUE(mLog.empty()); // nothing is delivered inside the call
    Frame();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a:OnCardLevelUp"}));
    // A removal in the same frame as a publication: the event does not reach it.
    mLog.clear();
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardLevelUp, std::nullopt));
    Bus().RemoveListener(QVEventType::OnCardLevelUp, a);
    Frame();
    EXPECT_TRUE(mLog.empty());
    // Removing one that is not registered changes nothing.
    Bus().RemoveListener(QVEventType::OnCardRetired, a);
    Frame();
    EXPECT_EQ(Bus().ListenerCount(QVEventType::OnCardLevelUp), 0u);
}

TEST_F(QVEventDispatcherTest, TwiceRegisteredOnceDeliveredAndEachTypeToItsOwn) {
    auto a = Make("a");
    auto b = Make("b");
    Bus().AddListener(QVEventType::OnCardLevelUp, a);
    Bus().AddListener(QVEventType::OnCardLevelUp, a);
    Bus().AddListener(QVEventType::OnCardLevelUp, b);
    Bus().AddListener(QVEventType::OnCardRetired, b);
    Frame();
    EXPECT_EQ(Bus().ListenerCount(QVEventType::OnCardLevelUp), 2u);
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardRetired, std::nullopt));
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardLevelUp, std::nullopt));
    Bus().DispatchEvent(QVEvent(QVEventType::OnRemainCardsOpen, std::nullopt)); // nobody listens
    Frame();
    EXPECT_EQ(mLog, (std::vector<std::string>{"b:OnCardRetired", "a:OnCardLevelUp", "b:OnCardLevelUp"}));
}

TEST_F(QVEventDispatcherTest, AThrowingListenerDoesNotStopTheFrameAndADestroyedOneIsNeverCalled) {
    auto thrower = Make("thrower");
    thrower->mThrows = true;
    auto after = Make("after");
    auto gone = Make("gone");
    Bus().AddListener(QVEventType::OnCardLevelUp, thrower);
    Bus().AddListener(QVEventType::OnCardLevelUp, gone);
    Bus().AddListener(QVEventType::OnCardLevelUp, after);
    Bus().AddListener(QVEventType::OnCardRetired, after);
    Frame();
    gone.reset(); // destroyed without removing itself
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardLevelUp, std::nullopt));
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardRetired, std::nullopt));
    Frame();
    EXPECT_EQ(mLog, (std::vector<std::string>{"thrower:OnCardLevelUp", "after:OnCardLevelUp",
                                              "after:OnCardRetired"}));
    EXPECT_EQ(Bus().ListenerCount(QVEventType::OnCardLevelUp), 2u);
}

TEST_F(QVEventDispatcherTest, AListenerThatPublishesWhileHandlingIsServedNextFrame) {
    struct Republisher : IQVEventListener {
        int mCalls = 0;
        void HandleEvent(const QVEvent& event) override {
            if (++mCalls == 1)
                QVEventDispatcher::Instance().DispatchEvent(QVEvent(event.mEventType, std::nullopt));
        }
    };
    auto listener = std::make_shared<Republisher>();
    Bus().AddListener(QVEventType::OnCardDetailedInfoOpen, listener);
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardDetailedInfoOpen, std::nullopt));
    Frame();
    EXPECT_EQ(listener->mCalls, 1);
    Frame();
    EXPECT_EQ(listener->mCalls, 2);
}

class QVEventDispatcherConcurrency : public QVEventDispatcherTest {};

TEST_F(QVEventDispatcherConcurrency, WorkerThreadEventsArriveOnTheMainThreadInOrder) {
    auto a = Make("a");
    Bus().AddListener(QVEventType::OnCardLevelUp, a);
    Bus().AddListener(QVEventType::OnCardRetired, a);
    Frame();
    Bus().DispatchEvent(QVEvent(QVEventType::OnCardLevelUp, std::nullopt));
    std::thread worker([] {
        for (int i = 0; i < 50; ++i)
            QVEventDispatcher::Instance().DispatchEvent(QVEvent(QVEventType::OnCardRetired, std::nullopt));
    });
    worker.join();
    Frame();
    ASSERT_EQ(mLog.size(), 51u);
    EXPECT_EQ(mLog.front(), "a:OnCardLevelUp");
    EXPECT_EQ(a->mThread, std::this_thread::get_id());
}

TEST_F(QVEventDispatcherConcurrency, RegistrationsFromManyThreadsWhileFramesRun) {
    std::vector<std::shared_ptr<Recorder>> listeners;
    for (int i = 0; i < 8; ++i)
        listeners.push_back(Make("l" + std::to_string(i)));
    Bus();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            QVEventDispatcher::Instance().AddListener(QVEventType::OnRemainCardsOpen, listeners[i]);
            QVEventDispatcher::Instance().DispatchEvent(QVEvent(QVEventType::OnCardRetired, std::nullopt));
        });
    }
    for (int i = 0; i < 5; ++i)
        Frame();
    for (std::thread& thread : threads)
        thread.join();
    Frame();
    EXPECT_EQ(Bus().ListenerCount(QVEventType::OnRemainCardsOpen), 8u);
}

} // namespace
} // namespace PalaceClientTests
