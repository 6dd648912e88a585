#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

class ASInstance;

// The turn dump: the statistics snapshot with the match keys a reconnect reads, so a dump can be fed
// back unchanged as a turn record.
class ASTurnRecord {
public:
    static nlohmann::ordered_json MakeTurnDump(ASInstance* server, nlohmann::ordered_json snapshot,
                                               int32_t currentTurnCount);
};

} // namespace GameplayEngine
