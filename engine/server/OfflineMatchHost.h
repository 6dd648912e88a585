#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/InstanceSettings.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

class GameplayInstance;
class HumanGameplayInstance;

// One seat of an offline match set up from seats and a seed (Classic, or VS with VS card classes).
struct OfflineSeat {
    std::string mPlayerID;
    // The deck: card class and count, each at level 1.
    std::vector<std::pair<std::string, int32_t>> mDeck;
    int32_t mStartHandCount = 3;
    int32_t mStartHP = 20;
    // Classic only.
    int32_t mStartTP = 0;
    int32_t mStartVP = 0;
};

// The game's offline match: the human's instance of the set-up's rule set, one computer instance per
// other seat (2 to 4 seats for Classic, 2 for VS), each keyed by its player ID, and the local game server
// that deals and answers them; Stop takes them down in order (the server first, then the seats). It is
// the only part of the server a client may include; it links no test-bed code.
//
//     OfflineMatchHost host;                      // or OfflineMatchHost host(options)
//     host.StartFromSetUp(OfflineMatchHost::ClassicSetUpEnvelope(seats, seed), {"100", "200", "300"});
//     ... the table reads host.GetHuman() ...
//     host.Stop();                                // or let the destructor do it
//
// The instances and the server are created and deleted through InstanceManager; Stop (and the destructor)
// must run on a thread that is not one of their engine threads.
class OfflineMatchHost {
public:
    // Makes the human's instance: the table scene passes one bound to its screen. It must register the
    // instance with InstanceManager under the ID (as InstanceManager::Create does) and start its match
    // manager of the given rule set.
    using HumanFactory = std::function<std::shared_ptr<HumanGameplayInstance>(
        const std::string& playerID, const InstanceSettings& settings, bool vsRules)>;

    struct Options {
        std::string mServerID = "AS";
        // The clients' and the server's game speed; 5000 plays a match in a fraction of a second.
        int32_t mGameSpeed = 1;
        int32_t mNetworkDelay = 0;
        InstanceSettings::LoggerType mLoggerType = InstanceSettings::LoggerType::MEMORY_LOG;
        // Puts the human's own seat on computer support once the set-up reached it (nobody has to click).
        bool mHumanOnAISupport = false;
        // Called for every envelope the server delivers, on the server thread (see ASInstanceSettings).
        ASInstanceSettings::DeliveryObserver mDeliveryObserver;
        // Empty: a headless human instance.
        HumanFactory mHumanFactory;
    };

    // A Classic set-up envelope: the first seat is the human's and starts, the others are computers; each
    // deck is dealt by the seed.
    static nlohmann::ordered_json ClassicSetUpEnvelope(const std::vector<OfflineSeat>& seats, int32_t seed);
    // A VS set-up envelope for exactly two seats: the first is the human's and starts; the board is one
    // scene pile per scene type given, in that order, each owned by the board ("0") and empty. Each deck
    // is dealt by the seed. Anything but two seats, an empty deck, no scene or a scene type given twice
    // is refused with a QVException naming the fault.
    static nlohmann::ordered_json VSSetUpEnvelope(const std::vector<OfflineSeat>& seats,
                                                  const std::vector<std::string>& sceneTypes, int32_t seed);
    // The VS card classes of the loaded card table (their type IDs start at 100000), in table order.
    static std::vector<std::string> VSCardKinds();
    // The Classic card classes of the loaded card table (type IDs below 100000), in table order.
    static std::vector<std::string> ClassicCardKinds();
    // Two VS seats "100" and "200" whose decks hold `copies` of each VS card class of the loaded table.
    static std::vector<OfflineSeat> VSSeats(int copies = 1);
    // A board of four scenes that settle by hit points, one of them the hall that seizes power when it
    // settles.
    static const std::vector<std::string>& DefaultVSScenes();
    // Whether a set-up (an envelope, or the raw content of a turn record) plays by the VS rules.
    static bool IsVSSetUp(const nlohmann::ordered_json& setUp);

    OfflineMatchHost();
    explicit OfflineMatchHost(Options options);
    ~OfflineMatchHost();

    OfflineMatchHost(const OfflineMatchHost&) = delete;
    OfflineMatchHost& operator=(const OfflineMatchHost&) = delete;

    // Creates the instances (the first player ID is the human's) and starts the server from a set-up
    // envelope (or, with reconnect, from a turn record). A host starts once; a second start is refused.
    void StartFromSetUp(const nlohmann::ordered_json& setUp, const std::vector<std::string>& playerIDs,
                        bool reconnectFromTurnRecord = false);
    // The same from a battle folder's "ASMatchInit.txt" (read through the client services' tables).
    void StartFromScriptFolder(const std::string& scriptFolder, const std::vector<std::string>& playerIDs,
                               const std::optional<std::string>& playerCardCollectionJson = std::nullopt);

    // A recorded match played back: the folder holds the command log "CommandList.txt" (every envelope
    // the recording seat received and every click it made, with their ticks) and, optionally, a
    // "MatchInit.json" set-up. The human's instance of the recording's rule set is made under the
    // recording owner's player ID (the set-up record's owner seat; "100" without one), and one thread
    // of the host plays the log into it with the recorded pacing. There is no server and no computer
    // seat: the log already holds all they sent. The whole log is checked before anything starts (a
    // replay holds only Call and Action records); a fault raises QVException naming the file and line.
    // The client's replay flag (IClientServices::IsReplayMode) should be on, so that the replayed
    // match is not recorded again; with it off the host warns and plays all the same.
    void StartReplay(const std::string& replayFolder);
    // Whether the replay's thread is still playing its log.
    bool IsReplayRunning() const;
    // Waits until the replay's log is played to its end (true), or the bound passes (false).
    bool WaitForReplay(std::chrono::milliseconds bound) const;
    // The failure that ended the replay early ("" when none, or while it runs).
    std::string GetReplayFailure() const;
    // The player ID that recorded a command log: the owner seat of its first set-up record, or "" when
    // the log names none.
    static std::string RecordingOwnerID(const std::string& commandListPath);

    bool IsServerRunning() const;
    // Sends the end of the match (GameArchiveAction) to the server, waits for its thread and deletes the
    // server and the seats' instances; a replay's thread is stopped and joined first. Safe to call twice.
    void Stop();

    const std::shared_ptr<ASInstance>& GetServer() const { return mServer; }
    const std::shared_ptr<HumanGameplayInstance>& GetHuman() const { return mHuman; }
    std::shared_ptr<GameplayInstance> GetInstance(const std::string& playerID) const;
    // The seats' instances in player-ID order (the human's first).
    const std::vector<std::shared_ptr<GameplayInstance>>& GetInstances() const { return mInstances; }
    const std::vector<std::string>& GetPlayerIDs() const { return mPlayerIDs; }

private:
    void CreateInstances(const std::vector<std::string>& playerIDs, bool vsRules);
    ASInstanceSettings MakeSettings(bool reconnectFromTurnRecord);
    void PutHumanOnAISupport();
    void StopReplayThread();

    Options mOptions;
    std::vector<std::string> mPlayerIDs;
    std::shared_ptr<HumanGameplayInstance> mHuman;
    std::vector<std::shared_ptr<GameplayInstance>> mInstances;
    std::shared_ptr<ASInstance> mServer;
    bool mStopped = false;
    // The replay road: its thread, whether it still plays, and what ended it early.
    std::jthread mReplayThread;
    std::atomic<bool> mReplayRunning{false};
    mutable std::mutex mReplayLock;
    std::string mReplayFailure;
};

} // namespace GameplayEngine
