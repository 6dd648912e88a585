#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/match/TBCommand.h"

namespace GameplayEngine {

class IGameplayInstance;

// The gap before the k-th command of a recorded list, in ticks: the script interval for the first one and
// around a record without a tick stamp, else the stamps' difference (none when it is not positive or does
// not fit 64 bits, and none past the list's end). The test bed's runner and the offline host's replay play
// a log at the pace it was recorded at by this one rule.
int64_t RecordedGapTicks(const TBCommandList& list, std::size_t k);

// What a played list is: a test-bed script, or a recorded match played back.
enum class CommandListKind { TestBed, Replay };

// Plays a list into the instance on the calling thread, one command after another: it sleeps each
// command's recorded gap, then parses and digests the command and dispatches what the command queued on
// this thread. The test bed's runner and the offline host's replay both play through it.
//
// A replay does not depend on how the threads happen to run:
// - a recorded envelope is filed between two engine frames (under the engine-state lock), so the frame
//   that digests it is always the one after the replay woke, never the one the replay woke in;
// - before each recorded click or decision the replay waits until the engine has digested every envelope
//   filed so far, since the recording seat made it after those arrived, whatever the tick stamps say.
// A stop request on the calling thread ends every wait (ThreadAborted); a failing command raises its
// QVException.
void PlayCommandList(IGameplayInstance* instance, const TBCommandList& list, CommandListKind kind);

// Blocks the calling thread until the instance's engine has digested every received envelope filed so far
// (it returns holding nothing). Frames are asked for while it waits, so an idle engine does not sleep
// through it. A stop request ends the wait (ThreadAborted).
void WaitUntilReceivedIsDigested(IGameplayInstance* instance);

} // namespace GameplayEngine
