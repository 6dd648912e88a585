#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/server/ASActionHandler.h"

namespace GameplayEngine {

class ASInstance;

// The turn dump: the statistics snapshot with the match keys a reconnect reads, so a dump can be fed
// back unchanged as a turn record.
class ASTurnRecord {
public:
    static nlohmann::ordered_json MakeTurnDump(ASInstance* server, nlohmann::ordered_json snapshot,
                                               int32_t currentTurnCount);
    // The dump's file: the output root + "/TurnInfo/{server}_{local time}_turn_{count}_{s|e}.txt".
    static std::string TurnDumpPath(ASInstance* server, int32_t currentTurnCount, bool isStart);
};

// Keeps each seat's latest turn report as its turn record and, with turn logging on, writes a turn dump
// once every seat has reported in a cycle. Reports are never relayed.
class OwnerTurnReportActionHanlder : public ASActionHandler {
public:
    using ASActionHandler::ASActionHandler;
    // Waits for dumps still being written, so no write outlives the server.
    ~OwnerTurnReportActionHanlder() override;

    std::optional<ServerActionSetList> ServerHandler(const ServerActionSet& incomingActionSet) override;
    std::string GetHandlerName() const override { return "OwnerTurnReportActionHanlder"; }

    // Writes the dump pretty-printed on a pool thread. The data is captured before the write starts; a
    // write that fails is logged and the match goes on. The future ends with the write.
    static std::future<void> DumpTurnInfo(ASInstance* server, nlohmann::ordered_json snapshot,
                                          int32_t currentTurnCount, bool isStart);

    // Waits for every dump this handler started.
    void WaitForDumps();

private:
    std::set<std::string> mASPlayerTurnReportCounter;
    int32_t mCurrentTurnCount = 0;
    std::vector<std::future<void>> mPendingDumps;
};

} // namespace GameplayEngine
