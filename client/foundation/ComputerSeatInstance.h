#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace GameplayEngine {
class AIInstance;
class EngineActionQueueManager;
} // namespace GameplayEngine

namespace PalaceClient {

// A computer player's own engine instance for one seat of an online Classic match (a bot account this
// device plays in a room). The room layer reaches the engine only through it: it makes and deletes the
// instance, asks whether the match has begun, and hands envelopes to and from the instance's queue
// manager. Main thread.
class ComputerSeatInstance {
public:
    // Makes and registers the instance under the player's ID, with the full instance log, at the given
    // game speed or else the setting "REPLAY_SPEED" (1 when unset). An instance already registered under
    // that ID is deleted first: a bot account handed out again would otherwise meet its earlier
    // instance and the registry would refuse the duplicate.
    static std::unique_ptr<ComputerSeatInstance> Create(const std::string& playerID,
                                                        std::optional<int32_t> gameSpeed = std::nullopt);
    // Deletes whatever gameplay instance is registered under the ID (nothing when there is none).
    static void DeleteRegistered(const std::string& playerID);

    // Deletes the instance from the registry; an engine thread still using it keeps its own reference.
    ~ComputerSeatInstance();
    ComputerSeatInstance(const ComputerSeatInstance&) = delete;
    ComputerSeatInstance& operator=(const ComputerSeatInstance&) = delete;

    const std::string& PlayerID() const { return mPlayerID; }
    // The queue manager that takes the room's envelopes in and gives the seat's envelopes out.
    GameplayEngine::EngineActionQueueManager& Queue() const;
    // Whether the Classic match flow has left its inactive state (read under the engine-state lock);
    // until then nothing the instance queued may leave for the room.
    bool MatchHasBegun() const;
    // The engine instance itself, for observers (tests).
    const std::shared_ptr<GameplayEngine::AIInstance>& Instance() const { return mInstance; }

private:
    ComputerSeatInstance(std::string playerID, std::shared_ptr<GameplayEngine::AIInstance> instance);

    std::string mPlayerID;
    std::shared_ptr<GameplayEngine::AIInstance> mInstance;
};

} // namespace PalaceClient
