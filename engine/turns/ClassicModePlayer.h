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

class RevealSkillDialog;
class ReviveDialog;
class TP;
class VP;

namespace Actions {
struct MatchInitSeatRecord;
}

enum class ClassicPlayerStatus : int32_t { NORMAL = 0, DYING = 1, OUT = 2 };

// The values a Classic seat is made from, as the Classic rules take them from a match set-up's seat record.
struct ClassicModePlayerInitParams {
    std::string HPID;
    int HPStartValue = 0;
    bool isOwner = false;
    bool isStarter = false;
    std::string playerID;
    int32_t playerIndex = 0;
    std::string TPID;
    int TPStartValue = 0;
    std::string VPID;
    int VPStartValue = 0;
    int32_t cardDeckSize = 0;
    PlayerAIProperty playerAIProperty;

    // The value components' IDs are the player ID followed by "_HP", "_TP" and "_VP".
    static ClassicModePlayerInitParams Create(const std::string& playerID, int32_t playerIndex, bool isOwner,
                                              bool isStarter, int TPStartValue, int VPStartValue,
                                              int HPStartValue, int32_t cardDeckSize,
                                              const PlayerAIProperty& aiProperty);
    // From a match set-up's seat record; the deck size is the match's (a Classic seat has no deck of its own
    // unless the separated-deck switch gives it one).
    static ClassicModePlayerInitParams FromSeatRecord(const Actions::MatchInitSeatRecord& record,
                                                      int32_t cardDeckSize);
};

// The seat of a Classic match: HP, VP and TP, a life status, and the Classic reactions (present skills,
// dying and revive, face-down moves to other seats, the starter's hidden card, the trade conditions, the
// countdown start and the end-of-match reveal). Its hand is its card dictionary.
class ClassicModePlayer : public PlayerBase, public IFinishGameSeat {
public:
    // Base seat, then (owner seat) the owner set, the HP, VP and TP components, and the listener
    // registrations of HPChangeAction and PlayerReviveAction.
    ClassicModePlayer(const ClassicModePlayerInitParams& params, IGameplayInstance* instance);
    ~ClassicModePlayer() override;

    // Made and owned by the instance's component registry, from a set-up seat record.
    static ClassicModePlayer* CreateFromSeatRecord(const Actions::MatchInitSeatRecord& record,
                                                   int32_t cardDeckSize, IGameplayInstance* instance);

    // ---- component and seat ----

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    void UpdatePlayerStats() override {}
    int GetHandCardCount() override;
    CardList GetHandCardList() override;
    CardMap GetHandCardDict() override;
    void UpdateCardPresentStatus(bool discardable) override;
    nlohmann::ordered_json ToJsonData() override;
    void OnOneCardDiscarded(Cards::CardBase* card, bool internalOnly) override;
    void MoveOneCard(bool initiative, const std::string& cardID, PlayerBase* targetPlayer) override;
    void OnPlayerTurnStart() override;
    void StartYourTurnPreSetupExtra() override;
    void ShowResult() override;

    // ---- Classic operations ----

    // Called by the Classic manager on the owner seat when a new match starts.
    void EnterStarterPrepareState(bool hideCardSwitch);
    // With initiative: an EnterStarterPrepareAction for this seat, for the server only.
    void EnterStarterPrepare(bool initiative);
    // The owner's choice buttons: the trade half by the trade conditions, then shown or hidden.
    void OnShowChooseButtons(bool show);
    void OnShowCountdownPhaseButtons(bool show);
    // Whether the trade half of a choice button is enabled: FORCE_ENABLE_TRADE_BUTTON (default 1 with an
    // ally, else 0) is not 0 and the seat holds a card.
    bool DisableTradeButtonOnConditions();
    // A PlayerSkipTradeAction for this seat, digested here and sent.
    void SkipTrade();
    // The choices the choice buttons send: digested here and sent.
    void ChooseTrade();
    void ChooseDrawCard();
    void ChoosePresent();
    // The seat is NORMAL and is the acting seat of the owner's current present phase (or its mirror).
    bool IsPresentingCard();
    std::string GetHandCardDebugText();
    void AddCards(const std::vector<Cards::CardBase*>& cards);
    void Print() {}

    ClassicPlayerStatus GetPlayerStatus() const { return mPlayerStatus; }
    TP* GetPlayerTP() const { return mPlayerTP; }
    VP* GetPlayerVP() const { return mPlayerVP; }
    bool GetFinishGame() const override { return mFinishGame; }
    void SetFinishGame(bool finished) override { mFinishGame = finished; }
    // The base HP (card table) of the card this seat presented last, or -1: the next combo present's limit.
    int GetLastPresentedCardHP() const { return mLastPresentedCardHP; }

    // The owner's choice-button state as the screen reads it (kept here until the buttons carry it).
    bool IsChooseButtonShown() const { return mChooseButtonShown; }
    bool IsCountdownButtonShown() const { return mCountdownButtonShown; }
    bool IsChooseTradeEnabled() const { return mChooseTradeEnabled; }
    bool IsTurnEndButtonShown() const { return mTurnEndButtonShown; }
    bool IsPresentCardButtonActive() const { return mPresentCardButtonActive; }
    bool IsTradeButtonActive() const { return mTradeButtonActive; }
    bool IsReturnCardButtonActive() const { return mReturnCardButtonActive; }
    PlayerBase* GetReturnCardTarget() const { return mReturnCardTarget; }

    void ShowTurnEndButton(bool show) override;
    void ActivateTradeButton(bool activate) override;
    void ActivateReturnCardButton(bool activate, PlayerBase* targetedPlayer) override;
    void ActivatePresentCardButton(bool activate) override;

    // What the revive dialog and the reveal-skill dialog were last given.
    const std::vector<std::string>& GetRevivedCardIDs() const { return mRevivedCardIDs; }
    const std::vector<std::string>& GetRevealSkillTexts() const { return mRevealSkillTexts; }
    // "Player<ID>_RevealSkillDialog" and "Player<ID>_ReviveDialog", made with the seat on every client.
    RevealSkillDialog* GetRevealSkillDialog() const { return mRevealSkillDialog.get(); }
    ReviveDialog* GetReviveDialog() const { return mReviveDialog.get(); }

    TP* mPlayerTP = nullptr;
    VP* mPlayerVP = nullptr;
    ClassicPlayerStatus mPlayerStatus = ClassicPlayerStatus::NORMAL;
    // The seat has played its countdown turn.
    bool mFinishGame = false;

private:
    void OnHPChanged();
    void OnRevive(const std::shared_ptr<Actions::EngineActionBase>& action);
    PlayerBase* OwnerSeat();

    std::unique_ptr<TP> mPlayerTPOwned;
    std::unique_ptr<VP> mPlayerVPOwned;
    int mLastPresentedCardHP = -1;
    bool mChooseButtonShown = false;
    bool mCountdownButtonShown = false;
    bool mChooseTradeEnabled = false;
    bool mTurnEndButtonShown = false;
    bool mPresentCardButtonActive = false;
    bool mTradeButtonActive = false;
    bool mReturnCardButtonActive = false;
    PlayerBase* mReturnCardTarget = nullptr;
    std::vector<std::string> mRevivedCardIDs;
    std::vector<std::string> mRevealSkillTexts;
    std::unique_ptr<RevealSkillDialog> mRevealSkillDialog;
    std::unique_ptr<ReviveDialog> mReviveDialog;
};

} // namespace GameplayEngine
