/*
 * Keeps a difficulty usable as a divisor and pauses a computer player for a random stretch of game
 * time.
 */
#include "engine/ai/AIUtils.h"

#include <cmath>
#include <limits>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVThread.h"

namespace GameplayEngine {

double AIUtils::ClampDifficulty(double difficulty) {
    // Written as a negation because NaN fails every comparison and so lands here too.
    if (!(difficulty > 0.0)) {
        return std::numeric_limits<double>::min();
    }
    return difficulty;
}

void AIUtils::AIFakeThinking(IGameplayInstance* instance) {
    QVMath* math = instance != nullptr ? instance->GetMath() : nullptr;
    const int32_t ms = math != nullptr ? math->RandNext(0, MAX_THINKING_MS) : 0;
    QVThread::GameSleep(ms, instance);
}

} // namespace GameplayEngine
