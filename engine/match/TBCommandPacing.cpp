#include "engine/match/TBCommandPacing.h"

#include "engine/foundation/QVSettings.h"

namespace GameplayEngine {

int64_t RecordedGapTicks(const TBCommandList& list, std::size_t k) {
    constexpr int64_t DEFAULT_GAP_TICKS = QVSettings::PARSER_INTERVAL_TIME / 33;
    if (k >= list.size()) {
        return 0;
    }
    if (k == 0 || list[k]->Timestamp() == TBCommand::INVALID_TIMESTAMP_VALUE ||
        list[k - 1]->Timestamp() == TBCommand::INVALID_TIMESTAMP_VALUE) {
        return DEFAULT_GAP_TICKS;
    }
    int64_t gap = 0;
    if (__builtin_sub_overflow(list[k]->Timestamp(), list[k - 1]->Timestamp(), &gap)) {
        return 0;
    }
    return gap > 0 ? gap : 0;
}

} // namespace GameplayEngine
