#pragma once

#include <memory>
#include <string>

#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/IPresentCardPhase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/RuleSetTurnBases.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"

namespace GameplayEngine {

class PlayerBase;
class VSPlayer;

// The values of the VS turn flow in one place.
namespace VSRules {

// The hand limit the present phase carries. It is deliberately not applied to the hand pile: under the
// falling HP limit of a present chain a seat above the limit may hold no card it is still allowed to
// present, and with the limit applied it could then neither present nor end its turn, so the match would
// hang. The game server does not check a hand size either.
inline constexpr int VS_MAX_HAND_CARD = 8;
// From this turn on (the owner's own turn counter, which already counts the current turn) two cards are
// drawn instead of one.
inline constexpr int DOUBLE_DRAW_FROM_TURN = 5;
// Seize power is offered only while the present counter is below this.
inline constexpr int SEIZE_POWER_COUNTER_LIMIT = 3;

// Reads and clears the match manager's skip-first-draw flag.
bool ConsumeSkipFirstDrawCard(IGameplayInstance* instance);
// The countdown's very last seat, or null.
PlayerBase* GetVeryLastPlayer(IGameplayInstance* instance);

} // namespace VSRules

// Queues the activate skills of a seat's cards on the board at the start of its turn.
class TriggerActivateSkillUtil {
public:
    // Scene by scene, card by card: the card's first skill activated under a VSActivateSkillCondition,
    // when it is a VSActivateSkill, is queued with a running index (index 0 interrupts the calling phase).
    // Returns the number of skills queued.
    static int QueueActivatedSkills(PlayerBase* player, IGameplayInstance* instance);
};

// ---------------------------------------------------------------------------------------------------
// Turns. Active turns take (owner, instance); wait turns (owner, acting seat, instance).

// The owner's turn outside the countdown: draw, triggered activate skills, then a chain of presents.
class VSNormalTurn : public NormalTurnBase {
public:
    VSNormalTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance);

protected:
    std::string StartTipKey() const override { return "STRING_YOUR_AUTO_DRAWCARD"; }
    // The owner's card states are reset at YourTurnEnd (which the server hears too).
    void OnTurnEnded() override;
};

// The mirror of another seat's normal turn.
class VSWaitTurn : public NormalWaitTurnBase {
public:
    VSWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer, IGameplayInstance* instance);

protected:
    std::string StartTipKey() const override { return "STRING_PLAYER_AUTO_DRAWCARD"; }
    // The acting seat's card states are reset at YourTurnEnd.
    void OnTurnEnded() override;
};

// The owner's last turn: the draw while its deck holds cards, the triggered skills, the presents; for the
// very last seat also one end-game phase per scene and the result phase.
class VSCountdownTurn : public CountdownTurnBase {
public:
    VSCountdownTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance);
};

// The mirror of another seat's countdown turn.
class VSCountdownWaitTurn : public CountdownWaitTurnBase {
public:
    VSCountdownWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer,
                        IGameplayInstance* instance);
};

// A seat's starting-hand preparation: one phase that waits until the starting cards have left the owner's
// deck; the starter then begins its first turn. The match flow hands out the starting hands with the
// set-up and never builds it, but the class is known by name like every other VS turn.
class VSPrepareHandCardTurn : public PlayerTurnBase {
public:
    VSPrepareHandCardTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance);
    void TurnStart() override;
    void TurnEnd() override;
};

// ---------------------------------------------------------------------------------------------------
// Phases.

// Asks the server for one card in each of the owner's first four turns and two from the fifth on (never
// more than the deck holds); ends when the cards have left the owner's deck.
class VSDrawCardPhase : public TurnPhaseBase {
public:
    explicit VSDrawCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

    // The number of cards a seat draws with this many cards left and this turn counter.
    static int DrawCount(int cardsLeftInDeck, int turnCount);
};

class WaitForVSDrawCardPhase : public WaitPhaseBase {
public:
    WaitForVSDrawCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

// Queues the owner's triggered activate skills and ends at once.
class VSTriggerActivateSkillPhase : public TurnPhaseBase {
public:
    explicit VSTriggerActivateSkillPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

// Queues the acting seat's triggered activate skills (their waiter phases) and ends at once.
class VSTriggerActivateSkillWaitPhase : public WaitPhaseBase {
public:
    VSTriggerActivateSkillWaitPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

// One present of the owner's chain: every further card must have a base HP below that of the first card
// of the previous present, until the owner ends the turn (or seizes power, which ends it too).
class VSPresentCardPhase : public TurnPhaseBase, public IAISupportPhase, public IPresentCardPhase {
public:
    static constexpr int MAX_HP_LIMIT = 9999;

    VSPresentCardPhase(IGameplayInstance* instance, bool presentAnotherCard, int limitedCardHP, int counter,
                       bool isCountdown);

    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards) override;
    void PhaseUnSuspended(PlayerBase* owner) override;
    // Asks the decision maker for a sequence of placements and plays its first one (none: seize power
    // while it is offered, else end the turn). The fallback, for a choice that comes back empty: the
    // presentable card with the highest base HP onto a scene drawn from the match generator.
    void PhaseAISupport(PlayerBase* owner) override;
    void PhaseAISupportFallback(PlayerBase* owner) override;

    int GetPhaseCount() const override { return mCounter; }
    // The seize-power button: shown, enabled only while the counter is below 3.
    void EnableSeizePowerButton(VSPlayer* player);

    bool mIsCountdown;
    int mCounter;
    bool mPresentAnotherCard;
    int mLimitedCardHP;

protected:
    // One computer move of the present phase, as the IDs of what it clicks (read under the engine lock).
    struct AIMove {
        // A card onto a scene pile (selected first when mSelectCardFirst); else seize power when the two
        // seize IDs are set; else end the turn.
        std::string mCardID;
        std::string mSceneID;
        bool mSelectCardFirst = false;
        std::string mSeizeButton;
        std::string mSeizeDialog;
        std::string mTurnEndButton;
    };
    // The turn-end button's ID, and the seize-power IDs while the button is shown and enabled; to be read
    // under the engine lock.
    static void ReadAIMoveButtons(PlayerBase* owner, AIMove& move);
    // Plays the move from a support thread, each click under the engine lock.
    void PlayAIMove(const AIMove& move);

private:
    void HideButtons(PlayerBase* owner);
};

class VSWaitForPresentCardPhase : public WaitPhaseBase {
public:
    VSWaitForPresentCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance, int counter = 1);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;

    int mCounter;
};

// The preparation's only phase: ends when the starting cards have reached the owner's hand.
class PrepareHandCardPhase : public TurnPhaseBase {
public:
    explicit PrepareHandCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

// Ends at once after queueing, right behind itself on the owner, what closes the very last seat's
// countdown turn: one end-game phase per scene pile in board order, then the result phase. Nothing in the
// match flow builds it; the countdown turn queues the same phases itself.
class VSGameResultCheckPhase : public TurnPhaseBase {
public:
    explicit VSGameResultCheckPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

// The very last seat asks for the result; ends when the result dialog is shown.
class VSGetGameResultPhase : public TurnPhaseBase {
public:
    explicit VSGetGameResultPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class VSWaitForGameResultPhase : public WaitPhaseBase {
public:
    VSWaitForGameResultPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

} // namespace GameplayEngine
