#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class AISupportButton;
class ChooseDrawOrTradeButton;
class ChoosePresentOrTradeButton;
class IntProperty;
class PlayerBase;
class PlayerTurnBase;
class PresentCardButton;
class ReturnCardButton;
class SceneSettlementConfirmButton;
class SeizePowerButton;
class TradeButton;
class TurnEndButton;
class TurnPhaseBase;

// What the owner seat alone holds: its turn counter, its current turn, the reconnecting flag and its
// buttons. It is the only way into the turn machinery: the owner-only operations of PlayerBase forward
// here, and from here to the current turn.
//
// Turn passing. Each client starts only its own seat's turns; while another seat acts, its owner seat runs
// a wait turn that mirrors that seat. A new turn replaces the current one only after the current one has
// ended, and an ended turn stays current (IsTurnEnd true) until then.
//
// Threads. Everything runs on the engine thread, except the read-only queries (IsCurrentPhase,
// GetCurrentPhase and the like) that support routines and button handlers ask from their own threads
// under the instance's engine-state mutex. The reconnecting flag is atomic for them.
class OwnerPlayerSet : public GameBaseObject {
public:
    using PhasePtr = std::shared_ptr<TurnPhaseBase>;
    using TurnPtr = std::shared_ptr<PlayerTurnBase>;

    // Creates, in this order: the turn counter (owner ID + "_TurnCount", 0), the turn-end, trade,
    // return-card, present-card, draw-or-trade, present-or-trade and computer-support buttons (each under
    // owner ID + "_" + its class name). Not reconnecting, no current turn.
    OwnerPlayerSet(const std::string& ownerID, PlayerBase* ownerPlayer, IGameplayInstance* instance);
    ~OwnerPlayerSet() override;

    // Replaces an ended (or absent) current turn and starts the new one; leaves reconnecting first. While
    // the current turn still runs it raises QVException "Assigning a new turn {0} before old turn {1}
    // (phase {2}) ends!" and changes nothing.
    void StartNewTurn(TurnPtr newTurn);
    // The digested event report for the current turn; dropped (logged) while reconnecting and when there
    // is no current turn yet.
    void TurnProcess(TurnBindFunctions event, const TurnArgumentList& arguments);
    // Asks the current turn's current phase for computer support.
    void TurnAISupport();
    void InsertNewPhase(PhasePtr phase, bool continuePrevPhaseAfterwards);
    void QueueNewPhase(PhasePtr phase, bool addToHead);

    // The current turn, or null before the first.
    const TurnPtr& GetCurrentTurn() const { return mOwnerCurrentTurn; }
    // True when there is no current turn or it has ended.
    bool IsTurnEnd() const;
    // The current turn's current phase; null without a turn or node.
    PhasePtr GetCurrentPhase() const;
    // The current turn's history; null without a turn.
    const std::vector<PhasePtr>* GetHistoryPhaseList() const;
    // False while reconnecting and without a current turn; otherwise whether the current phase's class is
    // the given one (by simple name; with no current phase, true only for the empty name).
    bool IsCurrentPhase(const std::string& phaseClassName) const;
    bool IsCurrentPhaseType(const std::type_info& phaseClass) const;
    // False while reconnecting and without a current turn; otherwise whether the current turn's class is
    // the given one.
    bool IsCurrentTurn(const std::string& turnClassName) const;
    bool IsCurrentTurnType(const std::type_info& turnClass) const;

    bool IsReconnecting() const { return mIsReconnecting.load(); }
    void SetReconnecting(bool reconnecting) { mIsReconnecting.store(reconnecting); }

    PlayerBase* GetOwnerPlayer() const { return mOwnerPlayer; }
    IntProperty* GetTurnCount() const { return mTurnCount.get(); }
    TurnEndButton* GetTurnEndButton() const { return mTurnEndButton; }
    TradeButton* GetTradeButton() const { return mTradeButton; }
    ReturnCardButton* GetReturnCardButton() const { return mReturnCardButton; }
    PresentCardButton* GetPresentCardButton() const { return mPresentCardButton; }
    ChooseDrawOrTradeButton* GetChooseDrawOrTradeButton() const { return mChooseDrawOrTradeButton; }
    ChoosePresentOrTradeButton* GetPresentOrTradeButton() const { return mPresentOrTradeButton; }
    AISupportButton* GetAISupportButton() const { return mAISupportButton; }

protected:
    // The current turn, or QVException "mOwnerCurrentTurn is null, make sure player is in a valid turn!"
    // (computer support, inserting and queueing phases need a turn).
    PlayerTurnBase& RequireCurrentTurn() const;

    const std::string mOwnerID;
    PlayerBase* const mOwnerPlayer;

    std::unique_ptr<IntProperty> mTurnCount;
    TurnEndButton* mTurnEndButton = nullptr;
    TradeButton* mTradeButton = nullptr;
    ReturnCardButton* mReturnCardButton = nullptr;
    PresentCardButton* mPresentCardButton = nullptr;
    ChooseDrawOrTradeButton* mChooseDrawOrTradeButton = nullptr;
    ChoosePresentOrTradeButton* mPresentOrTradeButton = nullptr;
    AISupportButton* mAISupportButton = nullptr;
    // The buttons named above (and those of the VS set), owned here in the order of their creation.
    std::vector<std::unique_ptr<ComponentBase>> mOwnedButtons;
    std::atomic<bool> mIsReconnecting{false};
    TurnPtr mOwnerCurrentTurn;
    // A wait turn hears the mirrored seat's direct turn end while its own skipped phases still end one
    // deferred report at a time; the end, refused by the phase that is current then, is kept here and
    // handed to the first later phase of the same turn that waits for it. Otherwise the wait turn would
    // outlive the seat's turn and the next turn would find it still running.
    bool mDirectTurnEndPending = false;
};

// The owner set of a VS match: the base's parts, then the seize-power button ("SeizePowerButton") and the
// settlement-confirm button (registered under its class name).
class VSOwnerPlayerSet : public OwnerPlayerSet {
public:
    VSOwnerPlayerSet(const std::string& ownerID, PlayerBase* ownerPlayer, IGameplayInstance* instance);
    ~VSOwnerPlayerSet() override;

    SeizePowerButton* GetSeizePowerButton() const { return mSeizePowerButton; }
    SceneSettlementConfirmButton* GetSceneSettlementConfirmButton() const {
        return mSceneSettlementConfirmButton;
    }

private:
    SeizePowerButton* mSeizePowerButton = nullptr;
    SceneSettlementConfirmButton* mSceneSettlementConfirmButton = nullptr;
};

} // namespace GameplayEngine
