#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"

namespace Platform {
class SceneObject;
}

namespace PalaceClient {

class AIPlayerController;

// The process-wide manager of the bots of the host's quick-match room: asks the back end for bot
// accounts, makes one bot per account (at most three) and removes them all when the room is left.
class Automata : public Platform::Component {
public:
    static constexpr const char* AUTOMATA_LOG_PREFIX = "AUTOMATA";
    static constexpr int MAXIMUM_AI_PLAYER_COUNT = 3;

    // Made on first use in the current runtime on a kept-alive object "Automata"; null without a runtime.
    static Automata* Instance();
    // The manager of the current runtime when there is one; never makes one (a room that only removes
    // bots must not leave a fresh manager behind).
    static Automata* Existing();
    static void ResetInstance();

    // Asks for one bot for the room (the room number as shown); data is not used. Started by the room scene.
    Platform::RoutineHandle AddNewAIPlayer(const nlohmann::ordered_json& data, const std::string& roomId);
    // Removes every bot and the manager itself; the next Instance() starts counting at 0.
    void CleanUpAIPlayers();
    void RefreshNimboConsole();

    // The bots still alive, in the order they were made.
    std::vector<AIPlayerController*> LiveBots() const;

    int NumberOfAutomata = 0;

protected:
    void OnDestroy() override;

private:
    Platform::Routine AddNewAIPlayerRoutine(std::string roomId);
    Platform::Routine GenerateAIPlayer(int index, std::string roomId);

    std::vector<std::weak_ptr<Platform::SceneObject>> AIPlayerSocketControllers;
};

} // namespace PalaceClient
