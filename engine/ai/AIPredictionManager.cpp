#include "engine/ai/AIPredictionManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/ai/ACScriptInstaller.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/ClassicGameplayManager.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASLocalClassicManager.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

using Json = nlohmann::ordered_json;

std::atomic<int32_t> AIPredictionManager::gPredictorCount{0};

namespace {

std::atomic<int32_t> gWaitMilliseconds{AIPredictionManager::DEFAULT_WAIT_MS};

std::mutex& InstallerLock() {
    static std::mutex lock;
    return lock;
}

AIPredictionManager::ScriptInstaller& Installer() {
    static AIPredictionManager::ScriptInstaller installer = &ACScriptInstaller::InstallOnCopy;
    return installer;
}

std::tm LocalNow(int& hundredths) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    hundredths = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// "yyyy_MM_dd_HH_mm_ss", and with hundredths "yyyy_MM_dd_HH_mm_ss_ff".
std::string TimeText(bool withHundredths) {
    int hundredths = 0;
    const std::tm local = LocalNow(hundredths);
    std::ostringstream text;
    text << std::put_time(&local, "%Y_%m_%d_%H_%M_%S");
    if (withHundredths) {
        text << "_" << std::setw(2) << std::setfill('0') << hundredths;
    }
    return text.str();
}

// Where the look-ahead's files go: the output root, or the persistent data folder when none is set (never
// the file system's root).
std::string OutputRoot() {
    return QVSettings::HasOutputRootPath() ? QVSettings::GetOutputRootPath()
                                           : QVPaths::GetPersistentDataPath();
}

// The server's wait for its thread's end takes the deciding thread's stop token: the deciding thread ends
// at once when its phase stops it (the phase's instance may be torn down right after), unwinding through
// ThreadAborted, and otherwise wakes the moment the private server ends.
bool WaitForServer(AIServerManagerBase& server, int32_t milliseconds) {
    // A wait of 0 would wait for ever.
    return server.WaitForComplete(std::max<int32_t>(milliseconds, 1));
}

// Where each copy's owner seat stands (turn and phase), for the report of a roll-out that did not end.
std::string DescribeCopies(const ClientInstanceDict& clients) {
    std::string text;
    for (const auto& [seatID, copy] : clients) {
        text += " " + seatID + ":";
        GameplayManagerBase* manager = copy != nullptr ? copy->GetGameplayManager() : nullptr;
        if (manager == nullptr || copy->GetEngineStateLock() == nullptr) {
            text += " -";
            continue;
        }
        EngineStateGuard guard(copy.get());
        if (PlayerBase* owner = manager->GetOwner()) {
            const auto phase = owner->GetCurrentPhase();
            text +=
                " " + owner->GetCurrentTurnType() + "/" + (phase ? phase->GetClassName() : std::string("-"));
        }
    }
    return text;
}

std::string MakePredictorID() {
    const int32_t count = AIPredictionManager::gPredictorCount.fetch_add(1) + 1;
    return AISupportThread::CurrentThreadName() + "_" + std::to_string(count);
}

} // namespace

AIPredictionManager::AIPredictionManager() : mPredictorID(MakePredictorID()) {}

AIPredictionManager::~AIPredictionManager() {
    std::vector<std::jthread> writers;
    {
        std::lock_guard<std::mutex> guard(mDumpLock);
        writers.swap(mDumpWriters);
    }
    for (std::jthread& writer : writers) {
        // A dump is a short file write; it is joined, never cut short, so the file is whole.
        if (writer.joinable()) {
            writer.join();
        }
    }
}

void AIPredictionManager::SetWaitMilliseconds(int32_t milliseconds) {
    gWaitMilliseconds.store(milliseconds);
}

int32_t AIPredictionManager::GetWaitMilliseconds() {
    return gWaitMilliseconds.load();
}

AIPredictionManager::ScriptInstaller AIPredictionManager::SetScriptInstaller(ScriptInstaller installer) {
    std::lock_guard<std::mutex> guard(InstallerLock());
    ScriptInstaller previous = Installer();
    Installer() = installer ? std::move(installer) : ScriptInstaller(&ACScriptInstaller::InstallOnCopy);
    return previous;
}

void AIPredictionManager::DebugPrint(const std::string& predictorID, const Json* json, bool isResult) {
    if (SettingsReader::GetInt("AI_VERBOSE_DEBUG", 0) <= 0 || json == nullptr) {
        return;
    }
    const std::string folder = OutputRoot() + "/AIDebug";
    const std::string path =
        folder + "/" + predictorID + "_" + TimeText(true) + "_" + (isResult ? "e" : "s") + ".txt";
    std::string text = json->dump(2);
    std::jthread writer = QVThread::ThreadSafeCreate(
        [folder, path, text = std::move(text)] {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            if (!file) {
                QVLogger::Error("Cannot write the look-ahead dump " + path);
                return;
            }
            file << text;
        },
        "AIDebugPrint");
    std::lock_guard<std::mutex> guard(mDumpLock);
    mDumpWriters.push_back(std::move(writer));
}

std::optional<Json> AIPredictionManager::TurnPredictor(IGameplayInstance* decidingInstance,
                                                       const Json& startJson,
                                                       const ACScriptedCommandLists& scriptedLists) {
    if (decidingInstance == nullptr || decidingInstance->GetGameplayManager() == nullptr) {
        throw QVException("TurnPredictor needs a deciding instance with a match manager");
    }
    GameplayManagerBase* manager = decidingInstance->GetGameplayManager();

    // Creating and deleting instances remaps the calling thread in the thread map; the deciding thread
    // keeps logging for its own instance afterwards.
    const int32_t threadID = QVThread::GetManagedThreadID();
    IGameplayInstance* const mappedBefore = InstanceManager::GetThreadInstance(threadID);
    auto restoreMapping = [threadID, mappedBefore] {
        if (mappedBefore != nullptr) {
            InstanceManager::AddThreadInstance(threadID, mappedBefore);
        } else {
            InstanceManager::RemoveThreadInstance(threadID, true);
        }
    };

    // The copies' lines of a roll-out come to half a megabyte per present decision: they are kept (and
    // written beside the other logs when the roll-out ends) only while the look-ahead's debugging is on.
    // Otherwise no line of a copy is formatted at all.
    if (SettingsReader::GetInt("AI_VERBOSE_DEBUG", 0) > 0) {
        QVLogger::InitMemoryCacheLogger(OutputRoot() + "/Log_PredictorGP_" + TimeText(false) + "_" +
                                            mPredictorID + ".txt",
                                        QVLogger::DEBUG);
    }
    if (GPLogger* logger = decidingInstance->GetLogger()) {
        logger->Debug("Predictor {0} Starts!", mPredictorID);
    }
    DebugPrint(mPredictorID, &startJson, false);

    // The seats, their owner and the rule set, read under the engine-state mutex.
    std::vector<std::string> seatIDs;
    std::string ownerID;
    GameplayManagerKind kind = GameplayManagerKind::VS;
    {
        EngineStateGuard guard(decidingInstance);
        for (PlayerBase* seat : manager->GetPlayerList()) {
            seatIDs.push_back(seat->GetID());
        }
        if (PlayerBase* owner = manager->GetOwner()) {
            ownerID = owner->GetID();
        }
        if (dynamic_cast<ClassicGameplayManager*>(manager) != nullptr) {
            kind = GameplayManagerKind::CLASSIC;
        }
    }
    std::shared_ptr<HumanGameplayInstance> mainInstance = std::dynamic_pointer_cast<HumanGameplayInstance>(
        InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, decidingInstance->GetID()));

    ScriptInstaller installer;
    {
        std::lock_guard<std::mutex> guard(InstallerLock());
        installer = Installer();
    }

    std::vector<std::string> copyIDs;
    ClientInstanceDict clients;
    std::optional<std::string> serverID;
    // Every way out of the roll-out (its result, a failed set-up, a stop of the deciding thread) takes
    // down what it made: nothing of it may outlive it, and the thread's instance mapping is put back.
    struct RollOutTeardown {
        AIPredictionManager& mManager;
        ClientInstanceDict& mClients;
        const std::optional<std::string>& mServerID;
        const std::vector<std::string>& mCopyIDs;
        const decltype(restoreMapping)& mRestoreMapping;
        ~RollOutTeardown() {
            try {
                mClients.clear();
                mManager.TerminatePrediction(mServerID, mCopyIDs);
            } catch (const std::exception& failure) {
                QVLogger::Error(std::string("A roll-out's teardown failed: ") + failure.what(),
                                QVLogger::DEFAULT_CHANNEL);
            }
            mRestoreMapping();
        }
    } teardown{*this, clients, serverID, copyIDs, restoreMapping};
    {
        const InstanceSettings copySettings(LOOK_AHEAD_GAME_SPEED, InstanceSettings::LoggerType::MEMORY_LOG);
        for (const std::string& seatID : seatIDs) {
            const std::string copyID = CopyID(seatID);
            std::shared_ptr<AIInstance> copy =
                InstanceManager::CreateAIInstance(copyID, copySettings, kind, mainInstance);
            copyIDs.push_back(copyID);
            restoreMapping();
            installer(copy.get(), seatID == ownerID ? &scriptedLists : nullptr);
            clients.emplace_back(seatID, copy);
        }
    }

    std::optional<Json> result;
    try {
        const ASInstanceSettings serverSettings(clients, 0, LOOK_AHEAD_GAME_SPEED,
                                                InstanceSettings::LoggerType::MEMORY_LOG, true, true);
        serverID = ServerID();
        std::shared_ptr<ASInstance> server =
            ASLocalClassicManager::InitFromJson(*serverID, startJson, std::nullopt, serverSettings);
        restoreMapping();
        AIServerManagerBase* serverManager = server->GetAIServerManager();
        const bool ok = serverManager != nullptr && WaitForServer(*serverManager, GetWaitMilliseconds());
        if (!ok) {
            QVLogger::Error("Predictor " + mPredictorID +
                                " copies at the time-out:" + DescribeCopies(clients),
                            QVLogger::DEFAULT_CHANNEL);
        }
        QVException::ASSERT(
            ok,
            "AI takes for more than {0}s! Detect a potential hang! Check your logs named with "
            "Log_[time].txt",
            DEFAULT_WAIT_MS / 1000);
        if (ok) {
            result = serverManager->GetPlayerStatsData();
        }
    } catch (const std::exception& exception) {
        QVLogger::Debug(std::string("asInstance failure: ") + exception.what(), QVLogger::DEFAULT_CHANNEL);
        QVLogger::Debug(QVException::CurrentStackTrace(), QVLogger::DEFAULT_CHANNEL);
        QVLogger::Debug(startJson.dump(), QVLogger::DEFAULT_CHANNEL);
        QVException::ASSERT(false, std::string("asInstance failure: ") + exception.what());
        result.reset();
    }
    // A stop of the deciding thread (ThreadAborted) unwinds through the teardown above.

    DebugPrint(mPredictorID, result ? &*result : nullptr, true);
    return result;
}

void AIPredictionManager::TerminatePrediction(const std::optional<std::string>& serverID,
                                              const std::vector<std::string>& copyIDs) {
    if (serverID && InstanceManager::FindInstance(InstanceManager::Registry::AS, *serverID) != nullptr) {
        InstanceManager::DeleteASInstance(*serverID);
    }
    for (const std::string& copyID : copyIDs) {
        if (InstanceManager::FindInstance(InstanceManager::Registry::GAMEPLAY, copyID) != nullptr) {
            InstanceManager::DeleteGPInstance(copyID);
        }
    }
    QVLogger::CloseMemoryCacheLogger();
}

} // namespace GameplayEngine
