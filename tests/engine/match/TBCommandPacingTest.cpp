// Playing a recorded list: a replay acts on what the recording seat had digested, whatever the threads do.

#include "engine/match/TBCommandPacing.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/match/ClientTimeRegulator.h"
#include "engine/match/TBCommmandParser.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;
using nlohmann::ordered_json;

// A call operation that notes the labels the probe had been handed when the call ran.
struct SeenAtCall {
    std::mutex mLock;
    PalaceTest::ProbeComponent* mProbe = nullptr;
    std::vector<std::string> mLabels;
    bool mRan = false;
};

SeenAtCall& Seen() {
    static SeenAtCall seen;
    return seen;
}

void RegisterSeenOperation() {
    static const bool registered = TBCallCommands::Register(
        "PacingTestNoteSeen", [](IGameplayInstance*, const std::string&, const QVArgList*) {
            SeenAtCall& seen = Seen();
            std::lock_guard<std::mutex> guard(seen.mLock);
            seen.mLabels.clear();
            for (const auto& record : seen.mProbe->Records()) {
                seen.mLabels.push_back(record.mLabel);
            }
            seen.mRan = true;
        });
    ASSERT_TRUE(registered);
}

std::string Record(int64_t timestamp, const std::string& type, const ordered_json& content) {
    return ordered_json{{"Timestamp", timestamp}, {"Type", type}, {"Content", content}}.dump() + "\n";
}

class TBCommandPacingConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSeenOperation();
        PalaceTest::HeadlessOptions options;
        options.mID = "100";
        mInstance = PalaceTest::CreateHeadlessInstance(options);
        EngineStateGuard lock(mInstance->GetEngineStateLock());
        mProbe = KeyDictHandler::Create<PalaceTest::ProbeComponent>("Probe", mInstance.get());
        std::lock_guard<std::mutex> guard(Seen().mLock);
        Seen().mProbe = mProbe;
        Seen().mLabels.clear();
        Seen().mRan = false;
    }
    void TearDown() override {
        mInstance.reset();
        PalaceTest::DeleteHeadlessInstances();
        QVExceptionWorker::RestException();
    }

    // Plays the list on a thread of its own and grants the engine one frame at a time, each only once the
    // player waits for ticks again, so that what the player does between two frames is done before the
    // next one starts. True when the list was played to its end.
    bool Play(const std::string& text, CommandListKind kind) {
        const TBCommandList list = TBCommmandParser::ParseCommandText(text, "pacing");
        std::atomic<bool> done{false};
        std::string failure;
        std::thread player([&] {
            try {
                PlayCommandList(mInstance.get(), list, kind);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            done.store(true);
        });
        auto* regulator = dynamic_cast<ClientTimeRegulator*>(mInstance->GetTimeRegulator());
        bool paced = regulator != nullptr;
        EXPECT_TRUE(paced) << "a headless instance keeps its ticks in a client time regulator";
        for (int frame = 0; frame < 1000 && paced && !done.load(); ++frame) {
            paced = PalaceTest::SpinUntil([&] { return done.load() || regulator->HasTickWaiters(); }) &&
                    (done.load() || mInstance->Clock().RunFrames(1));
        }
        if (!done.load()) {
            mInstance->Clock().SetPaced(false);
        }
        player.join();
        EXPECT_EQ(failure, "");
        return done.load() && failure.empty();
    }

    std::shared_ptr<PalaceTest::HeadlessInstance> mInstance;
    PalaceTest::ProbeComponent* mProbe = nullptr;
};

TEST_F(TBCommandPacingConcurrency, AReplayedCallComesAfterEveryEnvelopeRecordedBeforeItIsDigested) {
    // Two envelopes of different sender ticks are two groups, digested one frame after the other; the call
    // was recorded in the same tick as both, before either could have been digested by the replay.
    const std::string list =
        Record(100, "Action", PalaceTest::ProbeEnvelope("Probe", "first", 1)) +
        Record(100, "Action", PalaceTest::ProbeEnvelope("Probe", "second", 2)) +
        Record(100, "Call",
               {{"Call", "PacingTestNoteSeen"}, {"TargetID", "Probe"}, {"Args", ordered_json::array()}}) +
        Record(103, "Action", PalaceTest::ProbeEnvelope("Probe", "third", 3));
    ASSERT_TRUE(Play(list, CommandListKind::Replay));

    {
        std::lock_guard<std::mutex> guard(Seen().mLock);
        ASSERT_TRUE(Seen().mRan);
        EXPECT_EQ(Seen().mLabels, (std::vector<std::string>{"first", "second"}));
    }
    // One group a frame; an envelope filed after a wait of three ticks is digested in the frame after the
    // one the wait ended in.
    ASSERT_TRUE(mInstance->Clock().RunFrames(1));
    ASSERT_GE(mProbe->TickOf("third"), 0);
    EXPECT_EQ(mProbe->TickOf("second"), mProbe->TickOf("first") + 1);
    EXPECT_EQ(mProbe->TickOf("third"), mProbe->TickOf("second") + 4);
}

TEST_F(TBCommandPacingConcurrency, EnvelopesRecordedTogetherAreDigestedInOneFrameOfTheReplay) {
    // Same sender tick, no gap: the recording seat received them as one group.
    const std::string list = Record(100, "Action", PalaceTest::ProbeEnvelope("Probe", "a", 7)) +
                             Record(100, "Action", PalaceTest::ProbeEnvelope("Probe", "b", 7)) +
                             Record(100, "Action", PalaceTest::ProbeEnvelope("Probe", "c", 7));
    ASSERT_TRUE(Play(list, CommandListKind::Replay));
    // The last envelopes were filed between two frames: the next frame digests them.
    ASSERT_TRUE(mInstance->Clock().RunFrames(1));
    ASSERT_GE(mProbe->TickOf("c"), 0);
    EXPECT_EQ(mProbe->TickOf("b"), mProbe->TickOf("a"));
    EXPECT_EQ(mProbe->TickOf("c"), mProbe->TickOf("a"));
}

} // namespace
