#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/match/TBCommand.h"

namespace GameplayEngine {

// The gap before the k-th command of a recorded list, in ticks: the script interval for the first one and
// around a record without a tick stamp, else the stamps' difference (none when it is not positive or does
// not fit 64 bits, and none past the list's end). The test bed's runner and the offline host's replay play
// a log at the pace it was recorded at by this one rule.
int64_t RecordedGapTicks(const TBCommandList& list, std::size_t k);

} // namespace GameplayEngine
