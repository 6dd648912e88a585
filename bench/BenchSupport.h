#pragma once

// What the benchmarks share: the tables, settings changed for the length of a benchmark and put back,
// seats and set-ups of the shipped cards, a match that waits in the human seat's present phase (the
// position a present decision or a roll-out starts from), and the allocator's bytes in use.

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/TBFlowManager.h"
#include "engine/server/ASOfflineMatch.h"
#include "engine/turns/PlayerBase.h"

namespace PalaceBench {

using Json = nlohmann::ordered_json;
using namespace GameplayEngine;

// The seeds of the positions every benchmark plays from.
inline const std::vector<int64_t>& Seeds() {
    static const std::vector<int64_t> seeds{11, 23, 47};
    return seeds;
}

// The shipped tables with every skill, loaded once; the main log goes to a file at DEBUG as in the test
// bed (so logging costs what it costs there), the console is silent.
inline void LoadTables() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string work = (std::filesystem::temp_directory_path() / "palace-bench").string();
        std::filesystem::create_directories(work);
        QVPaths::SetPersistentDataPath(work);
        QVLogger::Init(work + "/bench_log.txt", QVLogger::DEBUG, false, false);
        QVLogger::SetConsoleSink([](const std::string&) {});
        TBFlowManager::LoadDataFolder(PALACE_DATA_DIR, true);
    });
}

// Sets an integer setting for the life of the object and then puts the extra settings back exactly as
// they were (a key that was not set is not set afterwards either).
class ScopedSetting {
public:
    ScopedSetting(const std::string& key, int value) : mBefore(SettingsReader::GetExtraSettingsDict()) {
        SettingsReader::AddExtraSettings(key + "," + std::to_string(value) + "\n", "bench");
    }
    ~ScopedSetting() {
        std::string rows;
        for (const auto& [name, text] : mBefore) {
            rows += name + "," + text.GetRawText() + "\n";
        }
        SettingsReader::CleanExtraSettings();
        SettingsReader::AddExtraSettings(rows, "bench");
    }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    SettingsDict mBefore;
};

// The Classic card classes of the shipped table that a deck holds.
inline const std::vector<std::string>& ClassicKinds() {
    static const std::vector<std::string> kinds{
        "KingCard",  "QueenCard",  "DowagerCard", "PrinceCard",    "DukeCard",      "BaronCard",     "GeneralCard",
        "OrsavelCard", "EunuchCard", "MaidCard",  "PhysicianCard", "ConcubineCard", "DuskPoisonCard"};
    return kinds;
}

inline std::vector<OfflineSeat> ClassicSeats(int count) {
    std::vector<OfflineSeat> seats;
    for (int i = 0; i < count; ++i) {
        OfflineSeat seat;
        seat.mPlayerID = std::to_string(100 * (i + 1));
        for (const std::string& kind : ClassicKinds()) {
            seat.mDeck.emplace_back(kind, 2);
        }
        seats.push_back(seat);
    }
    return seats;
}

inline std::vector<std::string> IDsOf(const std::vector<OfflineSeat>& seats) {
    std::vector<std::string> ids;
    for (const OfflineSeat& seat : seats) {
        ids.push_back(seat.mPlayerID);
    }
    return ids;
}

// The allocator's bytes in use (small blocks and mapped ones), not the process's resident size.
inline double HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// An offline match at a table a person would watch (game speed 1) whose human seat, not on computer
// support, waits in its first present phase: the position of a present decision. Classic with the combo
// switch on, or VS.
class WaitingMatch {
public:
    WaitingMatch(bool vs, int seats, int32_t seed) {
        ASOfflineMatch::Options options;
        options.mHumanOnAISupport = false;
        options.mRecordDeliveries = false;
        options.mGameSpeed = 1;
        options.mLoggerType = InstanceSettings::LoggerType::FULL_LOG;
        mMatch = std::make_unique<ASOfflineMatch>(options);
        std::vector<OfflineSeat> seatList = vs ? ASOfflineMatch::VSSeats() : ClassicSeats(seats);
        Json envelope = vs ? ASOfflineMatch::VSSetUpEnvelope(seatList, ASOfflineMatch::DefaultVSScenes(), seed)
                           : ASOfflineMatch::ClassicSetUpEnvelope(seatList, seed);
        if (!vs) {
            envelope["Content"]["ComboSwitch"] = 1;
        }
        mIDs = IDsOf(seatList);
        mMatch->StartFromJson(envelope, mIDs);
        mHuman = mMatch->GetInstance(mIDs.front());
        mPhase = vs ? "VSPresentCardPhase" : "PresentCardPhase";
    }

    ~WaitingMatch() { mMatch->Stop(); }

    // Waits (bounded) until the human seat is in its present phase with its hand dealt. The human seat is
    // not on computer support, so it would wait for a click at a trade-or-draw choice (a 4-seat table);
    // the trade button stays off on the way there, and comes back for what the benchmark then plays.
    bool WaitForPresentPhase() {
        ScopedSetting noTrade("FORCE_ENABLE_TRADE_BUTTON", 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard<std::recursive_mutex> lock(mHuman->GetEngineStateMutex());
                PlayerBase* owner = Owner();
                if (owner != nullptr && owner->IsCurrentPhase(mPhase)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    PlayerBase* Owner() {
        GameplayManagerBase* manager = mHuman->GetGameplayManager();
        return manager != nullptr ? manager->GetOwner() : nullptr;
    }

    GameplayInstance* Human() { return mHuman.get(); }
    size_t InstanceCount() const { return mIDs.size() + 1; }

private:
    std::unique_ptr<ASOfflineMatch> mMatch;
    std::shared_ptr<GameplayInstance> mHuman;
    std::vector<std::string> mIDs;
    std::string mPhase;
};

} // namespace PalaceBench
