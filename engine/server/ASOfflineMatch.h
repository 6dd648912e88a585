#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/InstanceSettings.h"
#include "engine/server/ASInstance.h"
#include "engine/server/OfflineMatchHost.h"

namespace GameplayEngine {

class GameplayInstance;
class HumanGameplayInstance;

// An offline match for the engine tests and the test bed: the game's OfflineMatchHost with its human on
// computer support at test speed, and the observation helpers a test reads (WaitForResult, Delivered,
// ResultsSeenBy, Describe). The host sets up the human's instance (on computer support,
// so nobody has to click) and one computer instance per other seat, each keyed by its player ID, with a
// server that deals and answers them. The seats' match managers follow the set-up's rule set (Classic,
// or VS for a set-up targeted at the VS manager or with "VSMode" 1). Used by the engine tests and the test
// bed.
//
//     ASOfflineMatch match;
//     match.StartFromJson(ASOfflineMatch::ClassicSetUpEnvelope(seats, 7), {"100", "200", "300", "400"});
//     // or: match.StartFromJson(ASOfflineMatch::VSSetUpEnvelope(ASOfflineMatch::VSSeats(),
//     //                                                         ASOfflineMatch::DefaultVSScenes(), 7),
//     //                         {"100", "200"});
//     ASSERT_TRUE(match.WaitForResult(std::chrono::seconds(60)));
//     ... match.ResultsSeenBy("100"), match.Delivered("200") ...
//     match.Stop();   // or let the destructor do it
//
// The seats' instances and the server are created and deleted through InstanceManager; Stop (and the
// destructor) must run on a thread that is not one of their engine threads.
class ASOfflineMatch {
public:
    struct Options {
        std::string mServerID = "AS";
        // The clients' and the server's game speed; 5000 plays a match in a fraction of a second.
        int32_t mGameSpeed = 5000;
        int32_t mNetworkDelay = 0;
        InstanceSettings::LoggerType mLoggerType = InstanceSettings::LoggerType::MEMORY_LOG;
        // Puts the human's own seat on computer support once the set-up reached it.
        bool mHumanOnAISupport = true;
        // Keeps every envelope the server delivers, per receiving instance (see Delivered).
        bool mRecordDeliveries = true;
        // Also called for every delivered envelope, on the server thread (see ASInstanceSettings).
        ASInstanceSettings::DeliveryObserver mDeliveryObserver;
    };

    // The set-up helpers of the host.
    static nlohmann::ordered_json ClassicSetUpEnvelope(const std::vector<OfflineSeat>& seats, int32_t seed);

    static nlohmann::ordered_json VSSetUpEnvelope(const std::vector<OfflineSeat>& seats,
                                                  const std::vector<std::string>& sceneTypes, int32_t seed);
    static std::vector<std::string> VSCardKinds() { return OfflineMatchHost::VSCardKinds(); }
    static std::vector<OfflineSeat> VSSeats(int copies = 1) { return OfflineMatchHost::VSSeats(copies); }
    static const std::vector<std::string>& DefaultVSScenes() { return OfflineMatchHost::DefaultVSScenes(); }
    static bool IsVSSetUp(const nlohmann::ordered_json& setUp);

    ASOfflineMatch();
    explicit ASOfflineMatch(Options options);
    ~ASOfflineMatch();

    ASOfflineMatch(const ASOfflineMatch&) = delete;
    ASOfflineMatch& operator=(const ASOfflineMatch&) = delete;

    // Creates the instances (the first player ID is the human's) and starts the server from a set-up
    // envelope (or, with reconnect, from a turn record).
    void StartFromJson(const nlohmann::ordered_json& setUp, const std::vector<std::string>& playerIDs,
                       bool reconnectFromTurnRecord = false);
    // The same from a script folder's "ASMatchInit.txt" (read through the table loader).
    void StartFromScriptFolder(const std::string& scriptFolder, const std::vector<std::string>& playerIDs,
                               const std::optional<std::string>& playerCardCollectionJson = std::nullopt) {
        mHost->StartFromScriptFolder(scriptFolder, playerIDs, playerCardCollectionJson);
    }

    // Waits until every seat's instance shows its result dialog. False when the bound passed first or the
    // server thread ended before (a failed server). The bound only guards against a hung match.
    bool WaitForResult(std::chrono::milliseconds bound = std::chrono::milliseconds(120000));
    bool IsServerRunning() const { return mHost->IsServerRunning(); }
    // Where every seat is (its match state, each seat's turn and phase as its instance sees them) and the
    // pending engine error, for the message of a test whose match did not end.
    std::string Describe() const;

    // Sends the end of the match (GameArchiveAction) to the server, waits for its thread and deletes the
    // server and the seats' instances. Safe to call twice.
    void Stop() { mHost->Stop(); }

    const std::shared_ptr<ASInstance>& GetServer() const { return mHost->GetServer(); }
    std::shared_ptr<GameplayInstance> GetInstance(const std::string& playerID) const {
        return mHost->GetInstance(playerID);
    }
    const std::vector<std::string>& GetPlayerIDs() const { return mHost->GetPlayerIDs(); }
    OfflineMatchHost& GetHost() { return *mHost; }

    // Per seat as its own instance saw the end: the winner flag and the result hit points of every
    // player, by player ID. Read after WaitForResult.
    struct SeatResult {
        bool mIsWinner = false;
        int mResultHP = 0;
    };
    std::map<std::string, SeatResult> ResultsSeenBy(const std::string& playerID) const;

    // Every envelope the server delivered to that instance, in delivery order.
    std::vector<nlohmann::ordered_json> Delivered(const std::string& playerID) const;

private:
    std::unique_ptr<OfflineMatchHost> mHost;

    struct DeliveryLog {
        std::mutex mLock;
        std::map<std::string, std::vector<nlohmann::ordered_json>> mByClient;
    };
    std::shared_ptr<DeliveryLog> mDeliveries;
};

} // namespace GameplayEngine
