#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/match/RuleSetGameplayManagerBase.h"

namespace GameplayEngine {

class CardPileBase;
class PlayerBase;
class ScenePileBase;

namespace Actions {
class SceneEndGameRewardAction;
class SceneSettlementAction;
class SeizePowerAction;
} // namespace Actions

namespace Cards {
enum class CardStateResetPoint;
}

// The match manager of a VS instance. Besides the seats it owns the board's scene piles, records whether
// the match is in its countdown, pays out seize-power rewards, remembers the last settlement and end-game
// reward for the screen, and decides the winner. It has no stage machine: the VS turns carry the flow.
// All of it runs on the instance's engine thread, except GetOwnerSeizePowerAmount and OwnerSeizePower,
// which a user command may call: they only read the scene piles and queue an action.
class VSGameplayManager : public RuleSetGameplayManagerBase {
public:
    static constexpr const char* NAME = "VSGameplayManager";
    // The seize-power reward without a positive loyalty lead.
    static constexpr int SEIZE_POWER_BASE_HP = 10;

    enum class VSGameStage : int { NORMAL = 0, COUNTER_DOWN = 1, SETTLE = 2 };

    explicit VSGameplayManager(IGameplayInstance* instance);
    ~VSGameplayManager() override;

    // Registers the VS manager factory, the VS object hooks of the received actions and the VS pile hooks.
    static void RegisterVSRules();

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    void MatchInit(const std::shared_ptr<Actions::MatchInitAction>& action) override;
    void UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>& action) override;
    bool IsCountDownStage() override;
    GameStatsComponentBase* InitGameStatsComponent() override;
    // The base snapshot plus "VSMode": 1 and "SceneList" (each scene pile's JSON in order).
    nlohmann::ordered_json ToJsonData() override;
    const std::vector<ScenePileBase*>* GetScenePiles() const override { return &mScenePileList; }

    const std::vector<ScenePileBase*>& GetScenePileList() const { return mScenePileList; }
    // Every scene pile in order, then every seat's hand pile in seat order; empty without scene piles.
    std::vector<CardPileBase*> GetKeyPiles() const;

    // 10 plus the sum of the owner's loyalty-point differences over the scenes when that sum is positive,
    // else 10.
    int GetOwnerSeizePowerAmount() const;
    // A SeizePowerAction of the owner with that reward, for local digestion and the server.
    void OwnerSeizePower();
    // The seat under the action's player ID gains the reward; tip; the owner's turn hears OnSeizePowerEnd.
    void SeizePowerInternal(const std::shared_ptr<Actions::SeizePowerAction>& action);

    // A VSSceneFinalRewardAction naming every seat, for local digestion and the server.
    void CheckGameResult();
    // Each seat builds its result; the highest result wins, and among seats tied for it the last in seat
    // order that is not the very last player; then the result wait starts.
    void CheckGameResultInternal();

    // Resets the card states of the reset point on the seat's board cards and hand (the owner also tells
    // the server).
    void ResetPlayerCardState(PlayerBase* seat, Cards::CardStateResetPoint point);

    VSGameStage GetVSGameStage() const { return mVSGameStage.load(); }
    const std::shared_ptr<Actions::SceneSettlementAction>& GetLastSceneSettlementAction() const {
        return mLastSceneSettlementAction;
    }
    const std::shared_ptr<Actions::SceneEndGameRewardAction>& GetLastSceneEndGameRewardAction() const {
        return mLastSceneEndGameRewardAction;
    }

    std::shared_ptr<Actions::SceneSettlementAction> mLastSceneSettlementAction;
    std::shared_ptr<Actions::SceneEndGameRewardAction> mLastSceneEndGameRewardAction;
    std::vector<ScenePileBase*> mScenePileList;
    std::atomic<VSGameStage> mVSGameStage{VSGameStage::NORMAL};
};

} // namespace GameplayEngine
