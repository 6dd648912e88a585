#include "engine/match/TBCommandPacing.h"

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"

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

void WaitUntilReceivedIsDigested(IGameplayInstance* instance) {
    if (instance == nullptr) {
        throw QVException("WaitUntilReceivedIsDigested needs a gameplay instance");
    }
    EngineActionQueueManager* queues = instance->GetActionManager();
    if (queues == nullptr) {
        return;
    }
    for (;;) {
        {
            // The engine takes a group out and digests it inside one frame, under this lock: with the
            // lock held, a group that is no longer filed has been digested whole.
            EngineStateGuard engineState(instance);
            if (!queues->HasServerAction()) {
                return;
            }
        }
        // One group is digested per frame; a tick wait keeps the engine running frames meanwhile.
        QVThread::SleepInTicks(1, instance);
    }
}

namespace {

bool IsAction(const TBCommandPtr& command) {
    return dynamic_cast<const ActionCommand*>(command.get()) != nullptr;
}

} // namespace

void PlayCommandList(IGameplayInstance* instance, const TBCommandList& list, CommandListKind kind) {
    if (instance == nullptr) {
        throw QVException("PlayCommandList needs a gameplay instance");
    }
    const bool replay = kind == CommandListKind::Replay;
    EngineActionQueueManager* queues = instance->GetActionManager();
    for (std::size_t k = 0; k < list.size(); ++k) {
        const TBCommandPtr& command = list[k];
        command->SetGameplayInstance(instance);
        const int64_t ticks = RecordedGapTicks(list, k);
        if (ticks > 0) {
            command->Sleep(ticks);
        }
        command->Parse();
        if (replay && IsAction(command)) {
            // The tick wait ended inside a frame: an envelope filed now could beat that frame's digestion or
            // miss it, by thread timing. Filed between frames it always goes to the next one, and so does
            // every envelope recorded with it (no gap), as one group when the recording had one.
            EngineStateGuard engineState(instance);
            command->Digest();
            while (k + 1 < list.size() && IsAction(list[k + 1]) && RecordedGapTicks(list, k + 1) == 0) {
                ++k;
                list[k]->SetGameplayInstance(instance);
                list[k]->Parse();
                list[k]->Digest();
            }
        } else {
            if (replay && dynamic_cast<const CallCommand*>(command.get()) != nullptr) {
                WaitUntilReceivedIsDigested(instance);
            }
            command->Digest();
        }
        if (queues != nullptr) {
            queues->DispatchThreadActions();
        }
    }
}

} // namespace GameplayEngine
