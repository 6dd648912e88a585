#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/foundation/ComponentBase.h"
#include "engine/match/stats/PlayerStatsBase.h"
#include "engine/match/stats/StatsOrderedMap.h"

namespace GameplayEngine {

class QVMath;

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
    // The next index of a predicted card. Each prediction numbers its cards afresh from above every real
    // index of the match (see GetPredictedJsonData), so a predicted card never takes a real card's ID.
    int32_t GetUniqueID() { return mIDCounter++; }
    // The first index a prediction gives: FIRST_PREDICTED_INDEX at least, and above both the highest
    // index the match JSON names and the match's card count (real cards are numbered below it).
    int32_t FirstPredictedIndex(const nlohmann::ordered_json& match) const;
    static constexpr int32_t FIRST_PREDICTED_INDEX = 99;
    // [{"ID", "Stats"}] in record order; null with no records.
    nlohmann::ordered_json ToJsonData();
    void UpdateFromJsonData(const nlohmann::ordered_json& json);
    // Every seat's remaining record is valid (true with no records).
    bool HasValidRemainingDeck();
    // The match manager's JSON with each seat extended for a look-ahead (see the .cpp). Draws from the
    // generator given, whose state before the draws the copies continue from; with none, from the match
    // generator (whose state is then what the copies receive).
    nlohmann::ordered_json GetPredictedJsonData(QVMath* generator = nullptr);

    const StatsRecorder::StatsOrderedMap<std::string, std::shared_ptr<StatsRecorder::PlayerStatsBase>>&
    GetPlayerDict() const {
        return mPlayerDict;
    }

    int32_t mIDCounter = FIRST_PREDICTED_INDEX;
    // Every card of the match, as the set-up gave the decks (0 before the set-up).
    int32_t mMatchCardCount = 0;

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
