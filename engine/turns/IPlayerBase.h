#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {

// A computer player's decision parameters. Every seat has one (0.5 each unless the match set-up gives
// other values), and the player record carries it as "AIProperty", so that a look-ahead copy of the match
// plays each seat with the same parameters.
struct PlayerAIProperty {
    static constexpr double DEFAULT_VALUE = 0.5;

    double mDifficulty = DEFAULT_VALUE;
    double mPersonality = DEFAULT_VALUE;

    // Reads {"Difficulty", "Personality"}: a missing object, a missing key or a value that is not a real
    // number gives 0.5.
    static PlayerAIProperty FromJsonData(const nlohmann::ordered_json& value);
    // {"Difficulty": number, "Personality": number}.
    nlohmann::ordered_json ToJsonData() const;
};

// A seat of a match, as both the client's players and the local game server's players are.
class IPlayerBase {
public:
    virtual ~IPlayerBase() = default;

    // One line that describes the seat for logs.
    virtual std::string GetDebugStr() = 0;
    // The player ID, which is also the seat's property ID.
    virtual std::string GetID() const = 0;
    // Brings the seat's derived statistics up to date after card moves.
    virtual void UpdatePlayerStats() = 0;
    // Whether this is the seat that the instance plays.
    virtual bool IsOwner() const = 0;
};

} // namespace GameplayEngine
