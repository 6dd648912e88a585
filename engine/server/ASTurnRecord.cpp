/*
 * Turns the seats' turn reports into turn dumps on disk. ServerHandler stores a report's content
 * on the seat's player and, with logging on, counts the seat. Once as many seats are counted as
 * the manager lists players, it may pass the statistics snapshot to DumpTurnInfo, which adds the
 * match keys, picks the file name and starts the write on another thread. The futures of those
 * writes gather in the handler, and WaitForDumps blocks on them before the handler is gone.
 */
#include "engine/server/ASTurnRecord.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVPaths.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

namespace GameplayEngine {

nlohmann::ordered_json ASTurnRecord::MakeTurnDump(ASInstance* server, nlohmann::ordered_json snapshot,
                                                  int32_t currentTurnCount) {
    // The cast gives null for another kind of manager. The keys are then still written, with
    // neutral values, so a dump has the same shape either way.
    auto* manager = dynamic_cast<AIServerManager*>(server->GetAIServerManager());
    const bool vs = manager != nullptr && manager->IsVSMode();
    snapshot["TargetID"] = vs ? "VSGameplayManager" : "ClassicGameplayManager";
    snapshot["HideCardSwitch"] = manager != nullptr && manager->mHideCardSwitch ? 1 : 0;
    snapshot["RandSeed"] = manager != nullptr ? manager->mRandSeed : 0;
    snapshot["CurrentClassicGameState"] = manager != nullptr ? manager->mCurrentState : std::string();
    snapshot["CountdownLastPlayer"] = manager != nullptr && manager->mCountdownLastTurnPlayer != nullptr
                                          ? manager->mCountdownLastTurnPlayer->GetID()
                                          : std::string();
    snapshot["CurrentTurnCount"] = currentTurnCount;
    snapshot["VSMode"] = vs ? 1 : 0;
    return snapshot;
}

std::string ASTurnRecord::TurnDumpPath(ASInstance* server, int32_t currentTurnCount, bool isStart) {
    std::string root = QVSettings::GetOutputRootPath();
    if (root.empty()) {
        root = QVPaths::GetPersistentDataPath();
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder by 1000 is the millisecond within the second, and the division makes it
    // hundredths: 567 ms gives 56, and 70 ms gives 7, which the padding below writes as "07".
    const auto hundredths =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    std::tm local{};
    localtime_r(&seconds, &local);
    std::ostringstream name;
    name << root << "/TurnInfo/" << server->GetID() << "_" << std::put_time(&local, "%Y_%m_%d_%H_%M_%S")
         << "_" << std::setw(2) << std::setfill('0') << hundredths << "_turn_" << currentTurnCount << "_"
         << (isStart ? "s" : "e") << ".txt";
    return name.str();
}

OwnerTurnReportActionHanlder::~OwnerTurnReportActionHanlder() {
    WaitForDumps();
}

void OwnerTurnReportActionHanlder::WaitForDumps() {
    for (std::future<void>& dump : mPendingDumps) {
        // Waiting on a future without shared state is undefined, hence the test. wait() does not
        // rethrow what a task threw, as get() would, so the loop reaches the last dump.
        if (dump.valid()) {
            dump.wait();
        }
    }
    mPendingDumps.clear();
}

std::future<void> OwnerTurnReportActionHanlder::DumpTurnInfo(ASInstance* server,
                                                             nlohmann::ordered_json snapshot,
                                                             int32_t currentTurnCount, bool isStart) {
    // Everything the write needs is captured here, on the server thread.
    auto text = std::make_shared<std::string>(
        ASTurnRecord::MakeTurnDump(server, std::move(snapshot), currentTurnCount).dump(2));
    const std::string path = ASTurnRecord::TurnDumpPath(server, currentTurnCount, isStart);
    GPLogger* logger = server->GetLogger();
    // A future from std::async blocks in its destructor until the task ends, so a caller that
    // drops the result waits for the write. The logger is captured as a plain pointer and must
    // outlive the task.
    return std::async(std::launch::async, [text, path, logger] {
        std::error_code error;
        // With an error code the call reports a failure instead of throwing; a directory that
        // could not be made then shows up as a file that does not open.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (file) {
            file << *text;
        }
        if (!file) {
            logger->Error("Turn dump " + path + " could not be written");
        }
    });
}

std::optional<ServerActionSetList>
OwnerTurnReportActionHanlder::ServerHandler(const ServerActionSet& incoming) {
    auto* manager = dynamic_cast<AIServerManager*>(GetAIServerManager());
    const std::string playerID = incoming.GetTargetID();
    ASPlayerBase* player = manager != nullptr ? manager->GetPlayerByID(playerID) : nullptr;
    if (player == nullptr) {
        throw QVException("Failed at handling OwnerTurnReportAction, Unexpected player " + playerID + "!");
    }
    if (mASPlayerTurnReportCounter.count(playerID) != 0) {
        // A second report within one cycle keeps the first.
        QVException::ASSERT(false);
        return ServerActionSetList{};
    }
    // Stored before the logging setting is read, so the player gets its record with logging off
    // too.
    player->mTurnSpecData = std::make_shared<nlohmann::ordered_json>(incoming.GetContentData());

    const int logger = SettingsReader::GetInt("ENABLE_TURN_LOGGER", 0);
    if (logger == 0) {
        return ServerActionSetList{};
    }
    mASPlayerTurnReportCounter.insert(playerID);
    // Only the report of the player whose turn it is updates the count; the other seats' reports
    // leave it as it was.
    if (player == manager->mCurrTurnPlayer) {
        mCurrentTurnCount = manager->mTurnCount;
    }
    if (mASPlayerTurnReportCounter.size() >= manager->GetPlayerList().size()) {
        // Setting 2 dumps every full cycle, and 1 only in a match not reconnected from a record.
        // Other nonzero values count seats but write nothing. The counter is cleared in each case,
        // so with two seats the third report opens a new cycle.
        if (logger == 2 || (logger == 1 && !manager->IsReconnectedFromRecord())) {
            mPendingDumps.push_back(
                DumpTurnInfo(mASInstance, manager->GetPlayerStatsData(), mCurrentTurnCount, true));
        }
        mASPlayerTurnReportCounter.clear();
    }
    return ServerActionSetList{};
}

} // namespace GameplayEngine
