/*
 * Prepares the process for a benchmark and brings an offline match to a halt at the human's first
 * present phase. A match first sets its deck seed, then loads the tables, starts the game and
 * polls the human seat under the engine lock until the phase comes. Scoped settings share one
 * static list behind one mutex, and the extra table is rebuilt from that list at each change. The
 * roll-out counter swaps the global script installer and puts the old one back.
 */
#include "bench/BenchSupport.h"

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/ai/ACScriptInstaller.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/MatchFolder.h"
#include "engine/match/UICommands.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASOfflineMatch.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/ChooseDrawOrTradeButton.h"

namespace PalaceBench {

using namespace GameplayEngine;
using Json = nlohmann::ordered_json;

void LoadTables() {
    static std::once_flag once;
    // A second caller waits here until the first has finished, so it can't go on with half-loaded
    // tables.
    std::call_once(once, [] {
        const std::string work = (std::filesystem::temp_directory_path() / "palace-bench").string();
        std::filesystem::create_directories(work);
        QVPaths::SetPersistentDataPath(work);
        QVLogger::Init(work + "/bench_log.txt", QVLogger::ERROR, false, false);
        QVLogger::SetConsoleSink([](const std::string&) {});
        MatchFolder::LoadDataFolder(PALACE_DATA_DIR, true);
    });
}

namespace {

std::mutex& SettingsLock() {
    static std::mutex lock;
    return lock;
}

// The settings the live ScopedSetting objects hold, in the order they were made.
std::vector<std::pair<std::string, int>>& LiveSettings() {
    static std::vector<std::pair<std::string, int>> live;
    return live;
}

// The caller holds SettingsLock. The map keeps the last value of a key, so an inner object
// overrides an outer one: A=0, A=5, B=1 gives the lines A,5 and B,1. With no live object the table
// stays cleaned.
void RebuildExtraSettings() {
    SettingsReader::CleanExtraSettings();
    std::map<std::string, int> latest;
    for (const auto& [key, value] : LiveSettings()) {
        latest[key] = value;
    }
    std::string text;
    for (const auto& [key, value] : latest) {
        text += key + "," + std::to_string(value) + "\n";
    }
    if (!text.empty()) {
        SettingsReader::AddExtraSettings(text, "bench");
    }
}

} // namespace

ScopedSetting::ScopedSetting(std::string key, int value) : mKey(std::move(key)) {
    std::lock_guard<std::mutex> guard(SettingsLock());
    LiveSettings().emplace_back(mKey, value);
    RebuildExtraSettings();
}

ScopedSetting::~ScopedSetting() {
    std::lock_guard<std::mutex> guard(SettingsLock());
    auto& live = LiveSettings();
    // Searches from the back, so the newest entry of the key goes and an outer object's value is
    // in force again. Objects with the same key must therefore end in reverse order of their
    // making.
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if (it->first == mKey) {
            // base() of a reverse iterator points one past its element. For the last of three
            // entries it.base() is index 3 and next(it).base() is index 2, the entry itself. The
            // erase invalidates the iterators, hence the break.
            live.erase(std::next(it).base());
            break;
        }
    }
    RebuildExtraSettings();
}

int64_t HeapBytesInUse() {
    // Signed, so that the difference of two readings can fall below zero.
    return static_cast<int64_t>(mallinfo2().uordblks);
}

std::vector<std::string> ClassicKinds() {
    return {"KingCard",      "QueenCard",     "DowagerCard",   "PrinceCard", "DukeCard",
            "BaronCard",     "GeneralCard",   "OrsavelCard",   "EunuchCard", "MaidCard",
            "PhysicianCard", "ConcubineCard", "DuskPoisonCard"};
}

// mDeckSeed is the first member, so the seed is in force before the match is created and is taken
// back after the match is gone.
WaitingMatch::WaitingMatch(Rules rules, int seats, int32_t seed)
    : mDeckSeed("OVERRIDE_DECK_SEED", seed), mSeats(seats) {
    LoadTables();
    ASOfflineMatch::Options options;
    options.mHumanOnAISupport = false;
    options.mRecordDeliveries = false;
    options.mLoggerType = InstanceSettings::LoggerType::DUMMY_LOG;
    mMatch = std::make_unique<ASOfflineMatch>(options);
    std::vector<std::string> ids;
    Json envelope;
    if (rules == Rules::CLASSIC) {
        std::vector<OfflineSeat> seatList;
        for (int i = 0; i < seats; ++i) {
            OfflineSeat seat;
            seat.mPlayerID = std::to_string(100 * (i + 1));
            for (const std::string& kind : ClassicKinds()) {
                seat.mDeck.emplace_back(kind, 2);
            }
            ids.push_back(seat.mPlayerID);
            seatList.push_back(seat);
        }
        envelope = ASOfflineMatch::ClassicSetUpEnvelope(seatList, seed);
        // Presents are chosen by the decision core only while the combo switch is on.
        envelope["Content"]["ComboSwitch"] = 1;
    } else {
        std::vector<OfflineSeat> seatList = ASOfflineMatch::VSSeats();
        for (const OfflineSeat& seat : seatList) {
            ids.push_back(seat.mPlayerID);
        }
        // VSSeats() fixes the table, so the seats argument has no say here.
        mSeats = static_cast<int>(seatList.size());
        envelope = ASOfflineMatch::VSSetUpEnvelope(seatList, ASOfflineMatch::DefaultVSScenes(), seed);
    }
    mMatch->StartFromJson(envelope, ids);
    mHuman = mMatch->GetInstance(ids.front());
    mReady = WaitForPresentPhase(rules == Rules::CLASSIC ? "PresentCardPhase" : "VSPresentCardPhase");
    // The speed drops after the wait, since a slowed engine would take longer to reach the phase.
    // After a failed wait it stays as it was.
    if (mReady) {
        for (const std::string& id : ids) {
            if (auto instance = mMatch->GetInstance(id)) {
                instance->GetGameplayManager()->SetGameSpeed(1);
            }
        }
        if (AIServerManagerBase* server = mMatch->GetServer()->GetAIServerManager()) {
            server->SetGameSpeed(1);
        }
    }
}

WaitingMatch::~WaitingMatch() {
    // Stops the match while mHuman and mMatch are still held; the members are then released in
    // reverse order, the human first.
    mMatch->Stop();
}

bool WaitingMatch::WaitForPresentPhase(const std::string& phase) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool drew = false;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            // The lock ends with this block, before the sleep, so the engine can move on between
            // two polls.
            EngineStateGuard lock(mHuman.get());
            PlayerBase* owner = Owner();
            if (owner != nullptr && owner->IsCurrentPhase(phase)) {
                return true;
            }
            if (owner != nullptr) {
                auto current = owner->GetCurrentPhase();
                mLastPhase = current != nullptr ? current->GetClassName() : std::string("none");
                // At a four-seat table the turn first offers a trade with the ally: the human draws, as
                // a person who clicks "draw" would.
                ChooseDrawOrTradeButton* choose = owner->GetOwnerPlayerSet()->GetChooseDrawOrTradeButton();
                // drew lets the click through once, even if later polls still find the same phase.
                if (!drew && mLastPhase == "ChooseTradeOrDrawCardPhase" && choose != nullptr &&
                    choose->IsAvailable()) {
                    drew = true;
                    mHuman->GetUICommands()->OnChooseDrawCardClicked(choose->GetPropertyID(), false);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

PlayerBase* WaitingMatch::Owner() const {
    GameplayManagerBase* manager = mHuman->GetGameplayManager();
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

IGameplayInstance* WaitingMatch::Human() const {
    return mHuman.get();
}

RollOutCounter::RollOutCounter() {
    // The installer captures the shared counter and not this object, so a copy of it that outlives
    // the object still has a counter to add to.
    auto count = mCount;
    mPrevious = AIPredictionManager::SetScriptInstaller(
        [count](IGameplayInstance* copy, const ACScriptedCommandLists* lists) {
            if (lists != nullptr) {
                count->fetch_add(1);
            }
            ACScriptInstaller::InstallOnCopy(copy, lists);
        });
}

RollOutCounter::~RollOutCounter() {
    // Nested counters must end in reverse order, since each puts back the installer it found.
    AIPredictionManager::SetScriptInstaller(mPrevious);
}

} // namespace PalaceBench
