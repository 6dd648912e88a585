#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/match/ClassicGameMainState.h"
#include "engine/match/RuleSetGameplayManagerBase.h"

namespace GameplayEngine {

class ClassicGameResultDialog;

namespace Cards {
class DefaultCard;
class CardBase;
} // namespace Cards

// The match manager of a Classic instance. It takes the match set-up, keeps the Classic switches and the
// set-aside hidden card, and drives the match through its stages (starter preparation, normal stage,
// countdown, reveal, settlement) with a ClassicGameMainState. Every stage change is reported to the
// server, which keeps its own copy of the stage and answers the reveal and result queries. All of it runs
// on the instance's engine thread while it digests actions.
class ClassicGameplayManager : public RuleSetGameplayManagerBase {
public:
    static constexpr const char* NAME = "ClassicGameplayManager";

    explicit ClassicGameplayManager(IGameplayInstance* instance);
    ~ClassicGameplayManager() override;

    // Registers the Classic manager factory and the Classic object hooks of the received actions.
    static void RegisterClassicRules();

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    void MatchInit(const std::shared_ptr<Actions::MatchInitAction>& action) override;
    void UpdateAtPlayerTurnEnd(const std::shared_ptr<Actions::PlayerTurnEndAction>& action) override;
    bool IsCountDownStage() override;
    GameStatsComponentBase* InitGameStatsComponent() override;
    nlohmann::ordered_json ToJsonData() override;

    PlayerBase* GetPlayerByIndex(int32_t index) const;
    // Clears every tip and destroys the action queues; instance teardown uses Delete instead.
    void Destory();

    const ClassicGameMainState& GetFlowState() const { return mFlowState; }
    const std::string& GetCurrentStateName() const { return mFlowState.CurrentStateName(); }
    bool GetHideCardSwitch() const { return mHideCardSwitch; }
    bool GetComboSwitch() const { return mComboSwitch.load(); }
    bool GetSeperatedDeckSwitch() const { return mSeperatedDeckSwitch; }
    Cards::CardBase* GetHiddenCard() const { return mHiddenCard; }

    bool mHideCardSwitch = true;
    std::atomic<bool> mComboSwitch{false};
    bool mSeperatedDeckSwitch = false;
    Cards::CardBase* mHiddenCard = nullptr;
    ClassicGameMainState mFlowState;

private:
    // Sends the stage change to the server only.
    void ReportState();
    void OnRevealResult(const std::shared_ptr<Actions::EngineActionBase>& action);
    PlayerBase* SeatAt(const std::string& playerID, const char* what);
};

} // namespace GameplayEngine
