#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/ai/PlayerStatsBase.h"
#include "engine/ai/StatsOrderedMap.h"
#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

namespace Actions {
class MatchInitAction;
}

// The match statistics of one gameplay instance: one seat record per player, as the instance's owner
// sees the match. Every instance (the human's, each computer player's, each look-ahead copy) has its own
// component, so a computer player judges the other seats only by what its own instance saw.
//
// Threads. The records change only while the engine thread digests actions, which it does under the
// instance's engine-state mutex; any other thread (a computer-support thread, the turn report) reads
// them under that same mutex.
class GameStatsComponentBase : public ComponentBase {
public:
    ~GameStatsComponentBase() override;

    bool Update() override;

    // The record of a player; a player without one raises a QVException (key not found).
    StatsRecorder::IPlayerStats* GetPlayerStats(const std::string& playerID);
    StatsRecorder::PlayerStatsBase* GetPlayerStatsBase(const std::string& playerID);
    // The next index of a predicted card (99 first); it only grows.
    int32_t GetUniqueID() { return mIDCounter++; }
    // [{"ID", "Stats"}] in record order; null with no records.
    nlohmann::ordered_json ToJsonData();
    void UpdateFromJsonData(const nlohmann::ordered_json& json);
    // Every seat's remaining record is valid (true with no records).
    bool HasValidRemainingDeck();
    // The match manager's JSON with each seat extended for a look-ahead (see the .cpp). Draws from the
    // match generator and raises the index counter.
    nlohmann::ordered_json GetPredictedJsonData();

    const StatsRecorder::StatsOrderedMap<std::string, std::shared_ptr<StatsRecorder::PlayerStatsBase>>&
    GetPlayerDict() const {
        return mPlayerDict;
    }

    int32_t mIDCounter = 99;

protected:
    GameStatsComponentBase(const std::string& id, IGameplayInstance* instance);
    void AddPlayerStats(const std::string& playerID, std::shared_ptr<StatsRecorder::PlayerStatsBase> stats);
    // A reconnect's carried statistics, when there are any.
    void ApplyCarriedStats(const std::shared_ptr<Actions::MatchInitAction>& action);

    StatsRecorder::StatsOrderedMap<std::string, std::shared_ptr<StatsRecorder::PlayerStatsBase>> mPlayerDict;
};

class ClassicGameStatsComponent : public GameStatsComponentBase {
public:
    static constexpr const char* NAME = "ClassicGameStats";
    explicit ClassicGameStatsComponent(IGameplayInstance* instance);
    ~ClassicGameStatsComponent() override;
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

private:
    void BuildRecords(const std::shared_ptr<Actions::MatchInitAction>& action);
};

class VSGameStatsComponent : public GameStatsComponentBase {
public:
    static constexpr const char* NAME = "VSGameStats";
    explicit VSGameStatsComponent(IGameplayInstance* instance);
    ~VSGameStatsComponent() override;
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

private:
    void BuildRecords(const std::shared_ptr<Actions::MatchInitAction>& action);
};

} // namespace GameplayEngine
