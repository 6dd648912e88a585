// The game's offline match through its host, in a binary that links the engine alone (no test-bed
// library): Classic at two to four seats and VS at two start, reach the human's table and stop.
#include "engine/server/OfflineMatchHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/turns/PlayerBase.h"

namespace {

using GameplayEngine::EngineStateGuard;
using GameplayEngine::GameplayManagerBase;
using GameplayEngine::InstanceManager;
using GameplayEngine::OfflineMatchHost;
using GameplayEngine::OfflineSeat;

// The data folder is loaded once for the suite, since the matches read the same card data and the
// load does not depend on the case.
class OfflineMatchHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GameplayEngine::MatchFolder::LoadDataFolder(PALACE_DATA_DIR, false); }

    // Waits until the human's instance has its seats from the server's set-up.
    static bool HumanSeated(const OfflineMatchHost& host, size_t seats) {
        // A steady clock keeps the 60-second bound free of wall-clock changes; when it runs out
        // the caller gets false instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // The inner block ends the guard before the sleep, so the engine's state is not
                // held while this thread idles between polls.
                EngineStateGuard guard(host.GetHuman().get());
                GameplayManagerBase* manager = host.GetHuman()->GetGameplayManager();
                // The null check must stay first, as the two others go through the pointer. An
                // owner alone is not enough: the player list must also have reached the full seat
                // count.
                if (manager != nullptr && manager->GetOwner() != nullptr &&
                    manager->GetPlayerList().size() == seats) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// IDs count up in hundreds, so three seats are "100", "200" and "300", with the same eight-card
// deck (2 + 2 + 4).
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

// Order is kept, which matters: the test expects the first ID to be the human's seat and the later
// ones to be computer seats.
std::vector<std::string> IDs(const std::vector<OfflineSeat>& seats) {
    std::vector<std::string> ids;
    for (const OfflineSeat& seat : seats) {
        ids.push_back(seat.mPlayerID);
    }
    return ids;
}

TEST_F(OfflineMatchHostTest, ClassicAndVSMatchesStartAndStopThroughTheHost) {
    struct Case {
        const char* mName;
        bool mVS;
        int mSeats;
    };
    for (const Case& c : {Case{"Classic 2", false, 2}, Case{"Classic 3", false, 3},
                          Case{"Classic 4", false, 4}, Case{"VS 2", true, 2}}) {
        SCOPED_TRACE(c.mName);
        const std::vector<OfflineSeat> seats = c.mVS ? OfflineMatchHost::VSSeats() : ClassicSeats(c.mSeats);
        const nlohmann::ordered_json setUp =
            c.mVS ? OfflineMatchHost::VSSetUpEnvelope(seats, OfflineMatchHost::DefaultVSScenes(), 7)
                  : OfflineMatchHost::ClassicSetUpEnvelope(seats, 7);
        OfflineMatchHost::Options options;
        options.mGameSpeed = 5000;
        OfflineMatchHost host(options);
        host.StartFromSetUp(setUp, IDs(seats));
        // These two stop the test on failure, because the lookups below rely on one instance for
        // each seat.
        ASSERT_TRUE(host.IsServerRunning());
        ASSERT_EQ(host.GetInstances().size(), seats.size());
        EXPECT_EQ(host.GetInstance(seats[0].mPlayerID), host.GetHuman());
        EXPECT_FALSE(host.GetHuman()->IsAIInstance());
        for (size_t i = 1; i < seats.size(); ++i) {
            EXPECT_TRUE(host.GetInstance(seats[i].mPlayerID)->IsAIInstance());
        }
        EXPECT_TRUE(HumanSeated(host, seats.size()));
        // The second start is tried while the match is still running, and the refusal must leave
        // the host in a state that can be stopped.
        EXPECT_THROW(host.StartFromSetUp(setUp, IDs(seats)), GameplayEngine::QVException)
            << "a host starts once";

        // Stop is called twice to pin down that a repeated stop does no harm.
        host.Stop();
        host.Stop();
        EXPECT_FALSE(host.IsServerRunning());
        // The registries are static and outlive the host. The three Classic cases reuse the IDs
        // from "100" up, so an instance left behind would meet the next case's seat of the same
        // ID.
        EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::AS, "AS"), nullptr);
        for (const OfflineSeat& seat : seats) {
            EXPECT_EQ(InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, seat.mPlayerID),
                      nullptr);
        }
    }
}

} // namespace
