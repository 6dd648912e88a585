// The host's replay road, in the binary that links the engine alone: a match played through the host is
// recorded, then played back through a second host from its command log, and reaches the recorded result.
#include "engine/server/OfflineMatchHost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/ResultSetProperty.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/controls/GameResultDialogBase.h"

namespace {

using GameplayEngine::EngineStateGuard;
using GameplayEngine::GameplayInstance;
using GameplayEngine::GameplayManagerBase;
using GameplayEngine::InstanceManager;
using GameplayEngine::OfflineMatchHost;
using GameplayEngine::OfflineSeat;
using Results = std::map<std::string, std::pair<bool, int>>;

// The client's services with the replay flag set: everything else answers as the installed ones do.
class ReplayFlagServices : public GameplayEngine::IClientServices {
public:
    // The wrapped services must not be null: the forwarding methods call through the pointer
    // without a check.
    explicit ReplayFlagServices(std::shared_ptr<GameplayEngine::IClientServices> inner)
        : mInner(std::move(inner)) {}
    std::optional<std::string> LoadTextFile(const std::string& path, bool loadDefault) override {
        return mInner->LoadTextFile(path, loadDefault);
    }
    bool IsReplayMode() const override { return true; }
    // Fixed as well, not asked of the wrapped services.
    bool IsGuideMode() const override { return false; }
    std::string PlayerDisplayName(const std::string& playerID) const override {
        return mInner->PlayerDisplayName(playerID);
    }
    std::optional<std::string> PlayerCardCollection() const override {
        return mInner->PlayerCardCollection();
    }

private:
    // Shared ownership keeps the wrapped services alive while this object stands in for them.
    std::shared_ptr<GameplayEngine::IClientServices> mInner;
};

// Every seat's result once the instance's result dialog shows; empty before.
Results ResultsOf(GameplayInstance& instance) {
    // An empty map doubles as "not finished yet", which is what the polling loop tests for.
    Results results;
    // Held until the return, so the dialog, the player list and the result sets are read as one
    // state.
    EngineStateGuard guard(&instance);
    GameplayManagerBase* manager = instance.GetGameplayManager();
    auto* dialog = manager != nullptr ? manager->GetGameResultDialog() : nullptr;
    if (dialog == nullptr || !dialog->GetShow()) {
        return results;
    }
    for (GameplayEngine::PlayerBase* seat : manager->GetPlayerList()) {
        // A seat without a result set is left out, so the map can be smaller than the table; the
        // recording test compares the sizes for that reason.
        if (const GameplayEngine::ResultSetProperty* result = seat->GetResultSet()) {
            results[seat->GetID()] = {result->mIsWinner, result->mResultHP};
        }
    }
    return results;
}

// Polls every 5 milliseconds and returns at the first non-empty answer. On a timeout the map is
// empty, so callers have to tell that apart from a result.
Results WaitForResults(GameplayInstance& instance, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    Results results;
    while (std::chrono::steady_clock::now() < deadline) {
        results = ResultsOf(instance);
        if (!results.empty()) {
            return results;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return results;
}

// A count of 4 gives the IDs "100" to "400", with "100" first as the recording seat.
std::vector<OfflineSeat> ClassicSeats(int count) {
    std::vector<OfflineSeat> seats;
    for (int i = 0; i < count; ++i) {
        OfflineSeat seat;
        seat.mPlayerID = std::to_string(100 * (i + 1));
        seat.mDeck = {{"KingCard", 2}, {"QueenCard", 2}, {"MaidCard", 4}};
        seats.push_back(seat);
    }
    return seats;
}

// Holds the recording and the replay steps together, because they share one folder and the
// process-wide log, settings and client services, which have to be put back between uses.
class OfflineMatchReplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GameplayEngine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR, false); }

    void SetUp() override {
        // The process ID and the test's name keep runs side by side out of each other's folders.
        mFolder = std::filesystem::temp_directory_path() /
                  ("palace-host-replay-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same name may have left; a missing folder is no
        // error here.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        // Computer moves that wait in game time only, so the replayed seat keeps step with the record.
        GameplayEngine::SettingsReader::AddExtraSettings(
            "COMBO_SWITCH,0\nAI_LOOK_AHEAD_COUNT,0\nAI_PRESENT_PAUSE_MS,0\n", "replay test");
    }
    void TearDown() override {
        // The log is closed before its folder is deleted, and the extra settings are dropped
        // because they are static and would reach later tests.
        GameplayEngine::QVLogger::CloseReplayLog();
        GameplayEngine::SettingsReader::CleanExtraSettings();
        std::filesystem::remove_all(mFolder);
    }

    // Plays a match through the host with the human's seat on computer support, recorded into the
    // folder's command log, and returns its results.
    Results Record(const nlohmann::ordered_json& setUp, const std::vector<std::string>& ids) {
        // Closing comes before the delete: a log still open would go on writing to the removed
        // file instead of the new one.
        GameplayEngine::QVLogger::CloseReplayLog();
        // A replay log of an existing name is appended to; each recording starts a log of its own.
        std::filesystem::remove(mFolder / "CommandList.txt");
        // The log is opened before the host starts, so that the set-up record gets into it. The
        // replay depends on that record for the owner's ID.
        GameplayEngine::QVLogger::InitReplay((mFolder / "CommandList.txt").string(), false);
        OfflineMatchHost::Options options;
        options.mGameSpeed = 5000;
        // Nobody plays the human's seat here, so it needs computer support for the match to reach
        // a result.
        options.mHumanOnAISupport = true;
        OfflineMatchHost host(options);
        host.StartFromSetUp(setUp, ids);
        // After 240 seconds without a result this is empty, and the caller's size check then
        // fails.
        Results results = WaitForResults(*host.GetHuman(), std::chrono::seconds(240));
        // The host stops before the log closes, so the match is no longer running when its log
        // goes away.
        host.Stop();
        GameplayEngine::QVLogger::CloseReplayLog();
        return results;
    }

    // Plays the folder's log in a second host and returns the results; the ID of the seat it was
    // replayed for goes out through the pointer, which must not be null.
    Results Replay(std::string* owner) {
        // Kept so that the same services can be installed again at the end. The replay flag must
        // not stay on for the next recording.
        auto previous = GameplayEngine::ClientServices::Get();
        GameplayEngine::ClientServices::Install(std::make_shared<ReplayFlagServices>(previous));
        // Called before the replay starts, because the check further down peeks at this same
        // worker.
        GameplayEngine::QVExceptionWorker::RestException();
        OfflineMatchHost::Options options;
        options.mGameSpeed = 5000;
        OfflineMatchHost host(options);
        host.StartReplay(mFolder.string());
        EXPECT_FALSE(host.IsServerRunning()) << "a replay runs without a server";
        EXPECT_EQ(host.GetInstances().size(), 1u) << "and without computer seats";
        *owner = host.GetHuman()->GetID();
        Results results = WaitForResults(*host.GetHuman(), std::chrono::seconds(240));
        // A replay that breaks off shows up as empty results; this check and the next give the
        // reason along with it.
        EXPECT_EQ(host.GetReplayFailure(), "");
        EXPECT_FALSE(GameplayEngine::QVExceptionWorker::PeekException().mShowException)
            << GameplayEngine::QVExceptionWorker::PeekException().mQVExceptionMessage;
        host.Stop();
        EXPECT_FALSE(host.IsReplayRunning());
        EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, *owner), nullptr);
        GameplayEngine::ClientServices::Install(previous);
        return results;
    }

    // Holds CommandList.txt, the one file that passes from recording to replay.
    std::filesystem::path mFolder;
};

TEST_F(OfflineMatchReplayTest, ARecordedClassicFourSeatAndVSMatchReplayToTheirRecordedResults) {
    struct Case {
        const char* mName;
        bool mVS;
    };
    // Both cases use the same folder and log name, so the VS recording replaces the Classic one.
    for (const Case& c : {Case{"Classic 4", false}, Case{"VS 2", true}}) {
        SCOPED_TRACE(c.mName);
        const std::vector<OfflineSeat> seats = c.mVS ? OfflineMatchHost::VSSeats() : ClassicSeats(4);
        std::vector<std::string> ids;
        for (const OfflineSeat& seat : seats) {
            ids.push_back(seat.mPlayerID);
        }
        const nlohmann::ordered_json setUp =
            c.mVS ? OfflineMatchHost::VSSetUpEnvelope(seats, OfflineMatchHost::DefaultVSScenes(), 5)
                  : OfflineMatchHost::ClassicSetUpEnvelope(seats, 5);
        const Results recorded = Record(setUp, ids);
        // Stops here on an incomplete recording. Without it, two timeouts would give two empty
        // maps, and the final comparison would pass without proving anything.
        ASSERT_EQ(recorded.size(), seats.size());
        // Reads the owner straight from the file, apart from any host, so a wrong ID can be told
        // from a wrong replay.
        EXPECT_EQ(OfflineMatchHost::RecordingOwnerID((mFolder / "CommandList.txt").string()), ids[0]);

        std::string owner;
        const Results replayed = Replay(&owner);
        EXPECT_EQ(owner, ids[0]) << "the recording seat's ID, read from the set-up record";
        // Compares the winner flag and the remaining HP of each recorded seat, by ID.
        EXPECT_EQ(replayed, recorded);
    }
}

TEST_F(OfflineMatchReplayTest, ABrokenOrMissingLogIsRefusedBeforeAnyInstanceExists) {
    // A null log means that no file is written at all. The other texts go from no JSON, to a valid
    // record of type Wait, to an action whose name is not known.
    const struct {
        const char* mName;
        const char* mLog;
    } cases[] = {
        {"missing", nullptr},
        {"garbage", "not a record\n"},
        {"wait record", "{\"Type\": \"Wait\", \"Content\": {\"Time\": 10}}\n"},
        {"unknown action", "{\"Type\": \"Action\", \"Content\": {\"Action\": \"NoSuchAction\", \"TargetID\": "
                           "\"X\", \"Content\": {}}}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::filesystem::remove(mFolder / "CommandList.txt");
        if (c.mLog != nullptr) {
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the host opens the file.
            std::ofstream(mFolder / "CommandList.txt") << c.mLog;
        }
        OfflineMatchHost host;
        EXPECT_THROW(host.StartReplay(mFolder.string()), GameplayEngine::QVException);
        // The refusal must come before anything is built: the host has no human, and the registry
        // count is zero, which also requires that earlier tests cleaned up.
        EXPECT_EQ(host.GetHuman(), nullptr);
        EXPECT_EQ(InstanceManager::InstanceCount(InstanceManager::Registry::GAMEPLAY), 0u);
    }
}

TEST_F(OfflineMatchReplayTest, TheRecordingOwnerComesFromTheFirstSetUpRecordInEitherForm) {
    // The first player has a numeric ID and isOwner 0, the second a text ID and isOwner 1. The
    // answer "4711" therefore shows that the flag decides and not the position.
    const std::string setUp =
        "{\"Type\": \"Action\", \"Content\": {\"Action\": \"MatchInitAction\", "
        "\"TargetID\": \"ClassicGameplayManager\", \"Content\": {\"PlayerList\": "
        "[{\"playerID\": 200, \"isOwner\": 0}, {\"playerID\": \"4711\", \"isOwner\": 1}]}}}";
    // In "lines" the Call record comes first and has to be passed over to reach the set-up.
    // Without an owner, or with text that cannot be parsed, the answer is an empty string and no
    // exception.
    const struct {
        const char* mName;
        std::string mText;
        const char* mOwner;
    } cases[] = {
        {"lines", "{\"Type\": \"Call\"}\n" + setUp + "\n", "4711"},
        {"array", "[" + setUp + "]", "4711"},
        {"no owner", "{\"Type\": \"Call\"}\n", ""},
        {"not json", "{{{{", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case overwrites the last one's text, and the stream is closed again before the file
        // is read.
        std::ofstream(mFolder / "CommandList.txt", std::ios::trunc) << c.mText;
        EXPECT_EQ(OfflineMatchHost::RecordingOwnerID((mFolder / "CommandList.txt").string()), c.mOwner);
    }
}

} // namespace
