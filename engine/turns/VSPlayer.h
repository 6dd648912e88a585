#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/turns/IFinishGameSeat.h"
#include "engine/turns/IPlayerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

class IntProperty;
class ScenePileBase;
class VSOwnerPlayerSet;

namespace Actions {
struct MatchInitSeatRecord;
}

// The values a VS seat is made from, as the match set-up's seat record gives them.
struct VSModePlayerInitParams {
    VSModePlayerInitParams() = default;
    VSModePlayerInitParams(std::string playerID, int32_t playerIndex, bool isOwner, bool isStarter,
                           int HPStartValue, int32_t cardDeckSize, PlayerAIProperty playerAIProperty);

    // From a match set-up's seat record; a seat without its own deck size takes the match's.
    static VSModePlayerInitParams FromSeatRecord(const Actions::MatchInitSeatRecord& record,
                                                 int32_t matchDeckSize);

    std::string playerID;
    int32_t playerIndex = 0;
    bool isOwner = false;
    bool isStarter = false;
    int HPStartValue = 0;
    int32_t cardDeckSize = 0;
    PlayerAIProperty playerAIProperty;
};

// The seat of a VS match. Its hand is its hand pile (the card dictionary stays empty); cards come from its
// own deck pile and go onto the board's scene piles. Beyond the seat it keeps the scenes whose end-game
// reward it won, the two loyalty-point sums the screen shows, and (owner seat) the two VS buttons. It
// starts the countdown when its own deck is empty at the start of its turn.
class VSPlayer : public PlayerBase, public IFinishGameSeat {
public:
    VSPlayer(const VSModePlayerInitParams& params, IGameplayInstance* instance);
    ~VSPlayer() override;

    // Made and owned by the instance's component registry.
    static VSPlayer* CreateFromSeatRecord(const Actions::MatchInitSeatRecord& record, int32_t matchDeckSize,
                                          IGameplayInstance* instance);

    // ---- component and seat ----

    // AddCardAction (cards from the server move from the deck pile into the hand pile),
    // PlayerMoveHandCardRequest (owner seat: the card moves onto the requested pile) and
    // SceneSettlementConfirmAction (reported to the owner's turn); the rest as any seat.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // mSumLP and mDiffLP over the match's scene piles.
    void UpdatePlayerStats() override;
    int GetHandCardCount() override;
    CardList GetHandCardList() override;
    CardMap GetHandCardDict() override;
    // The base record plus "startHP", the current HP value.
    nlohmann::ordered_json ToJsonData() override;
    // Not part of the VS rules: raise QVNotImplementedException.
    void OnOneCardDiscarded(Cards::CardBase* card, bool internalOnly) override;
    void ShowResult() override;
    // With initiative: when the card lies in this seat's hand pile, a PlayerMoveHandCardRequest for it to
    // the target seat's hand pile, for digestion and sending. Nothing otherwise.
    void MoveOneCard(bool initiative, const std::string& cardID, PlayerBase* targetPlayer) override;
    void OnPlayerTurnStart() override;
    void StartYourTurnPreSetupExtra() override;

    // ---- VS operations ----

    // The owner set when it is a VS one, else null.
    VSOwnerPlayerSet* GetVSOwnerPlayerSet() const;
    // This seat's cards in its hand pile, then on each scene pile in board order.
    std::vector<Cards::ICard*> GetHandAndSceneCardList();
    // The result set: the HP value, TP 0, no winner; then the end-game rewards of the reward scenes.
    void CreateResultSet();
    // The result set's winner flag, written directly (no tip).
    void SetWinner(bool isWinner);
    // The owner's VS buttons; both raise the owner-only QVException on another seat.
    void ShowSeizePowerButton(bool shown, bool enabled);
    void ShowSceneSettlementConfirmButton(bool shown);

    // Appended by the scene end-game skill when this seat wins a scene's end-game reward.
    void AddEndGameRewardScene(ScenePileBase* scene);
    const std::vector<ScenePileBase*>& GetEndGameRewardScenes() const { return mEndGameRewardScenes; }
    IntProperty* GetSumLP() const { return mSumLP.get(); }
    IntProperty* GetDiffLP() const { return mDiffLP.get(); }
    // The seat has played its countdown turn.
    bool GetFinishGame() const override { return mFinishGame; }
    void SetFinishGame(bool finished) override { mFinishGame = finished; }

    std::vector<ScenePileBase*> mEndGameRewardScenes;
    bool mFinishGame = false;

private:
    PlayerBase* OwnerSeat();
    VSOwnerPlayerSet& RequireVSOwnerPlayerSet(const char* what) const;

    std::unique_ptr<IntProperty> mSumLP;
    std::unique_ptr<IntProperty> mDiffLP;
};

} // namespace GameplayEngine
