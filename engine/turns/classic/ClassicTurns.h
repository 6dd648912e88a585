#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/foundation/QVString.h"
#include "engine/turns/IAISupportPhase.h"
#include "engine/turns/IPresentCardPhase.h"
#include "engine/turns/PlayerTurnBase.h"
#include "engine/turns/RuleSetTurnBases.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/WaitPhaseBase.h"
#include "engine/turns/WaitTurnBase.h"

namespace GameplayEngine {

class GameBaseObject;
class PlayerBase;

// What the Classic turns read of a match manager that is not the Classic one (a test rule set's). The
// Classic manager is read directly; any other manager without this plays without combo.
class IClassicRuleValues {
public:
    virtual ~IClassicRuleValues() = default;
    // Combo play: an automatic draw with other than 4 seats, and presents chain under a falling HP limit.
    virtual bool GetComboSwitch() const = 0;
};

// The match values the Classic turns and phases read, and the tips they show, in one place.
namespace ClassicRules {

// The hand size a turn must come down to: above it the owner has to present again.
inline constexpr int MAX_HAND_AFTER_PRESENT = 3;
// The seat count with which a combo match still offers the trade-or-draw choice.
inline constexpr int TRADE_TABLE_PLAYER_COUNT = 4;

bool IsComboOn(IGameplayInstance* instance);
int GetPlayerCount(IGameplayInstance* instance);
// Reads and clears the match manager's skip-first-draw flag: the first turn built after a reconnect that
// carried it leaves out its draw.
bool ConsumeSkipFirstDrawCard(IGameplayInstance* instance);
// The match's shared deck count; 0 when the match has no deck component.
int GetSharedDeckCount(IGameplayInstance* instance);
// Whether a seat's hand holds a card it may present now (as the present phase marked them). A full hand
// of cards that none may present (silent cards, frozen cards) lets the turn end as it is: the owner could
// neither present nor end the turn, and the match would wait for ever.
bool HasPresentableCard(const PlayerBase* owner);

// Shows a tip of the in-match text table through the instance's tip collection.
void ShowTip(const GameBaseObject& source, const std::string& key, const QVArgList& args = {});
// A seat's display name for a tip (its ID when the client knows no name for it); empty for none.
std::string PlayerName(const GameBaseObject& source, const PlayerBase* player);
// Clears the NORMAL tip pool.
void CleanTips(const GameBaseObject& source);

// Every tip the Classic turns show, and every Clean (key "Clean"), is also handed to the observer when
// one is installed, so that scenario tests can follow what each client shows without the texts.
using TipObserver =
    std::function<void(IGameplayInstance* instance, const std::string& key, const QVArgList& args)>;
void SetTipObserver(TipObserver observer);

} // namespace ClassicRules

// ---------------------------------------------------------------------------------------------------
// Turns. Active turns take (owner, instance); wait turns (owner, acting seat, instance).

// The starter's preparation when the hide-card switch is on: the starter hides one card, then its first
// real turn begins.
class ClassicStarterHideCardTurn : public PlayerTurnBase {
public:
    ClassicStarterHideCardTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance);
    void TurnStart() override;
    void TurnEnd() override;
};

// Every other client while the starter hides its card.
class ClassicWaitForStarterTurn : public WaitTurnBase {
public:
    ClassicWaitForStarterTurn(PlayerBase* ownerPlayer, PlayerBase* starterPlayer,
                              IGameplayInstance* instance);
    void TurnStart() override;
    void TurnEnd() override;

    PlayerBase* mStarterPlayer;
};

// The owner's turn outside the countdown: draw (or choose trade), then present.
class ClassicNormalTurn : public NormalTurnBase {
public:
    ClassicNormalTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance);

protected:
    // With combo on the draw is automatic.
    std::string StartTipKey() const override;
};

// The mirror of another seat's normal turn.
class ClassicWaitTurn : public NormalWaitTurnBase {
public:
    ClassicWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer, IGameplayInstance* instance);

protected:
    std::string StartTipKey() const override;
};

// The owner's last turn once the shared deck has run out: one trade, one present chain, or nothing.
class ClassicCountdownTurn : public CountdownTurnBase {
public:
    ClassicCountdownTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance);
};

// The mirror of another seat's countdown turn.
class ClassicCountdownWaitTurn : public CountdownWaitTurnBase {
public:
    ClassicCountdownWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer,
                             IGameplayInstance* instance);
};

// ---------------------------------------------------------------------------------------------------
// Phases.

class StarterHideCardPhase : public TurnPhaseBase {
public:
    explicit StarterHideCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class WaitForStarterHideCardPhase : public WaitPhaseBase {
public:
    WaitForStarterHideCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class DrawCardPhase : public TurnPhaseBase {
public:
    explicit DrawCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

class WaitForDrawCardPhase : public WaitPhaseBase {
public:
    WaitForDrawCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
};

class ChooseTradeOrDrawCardPhase : public TurnPhaseBase, public IAISupportPhase {
public:
    explicit ChooseTradeOrDrawCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // Computer support always draws.
    void PhaseAISupport(PlayerBase* owner) override;
};

class WaitForChooseTradeOrDrawCardPhase : public WaitPhaseBase {
public:
    WaitForChooseTradeOrDrawCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

// One present of the owner's turn. A hand above 3 cards forces another present; with combo on, each
// further present must have a base HP below the one before.
class PresentCardPhase : public TurnPhaseBase, public IAISupportPhase, public IPresentCardPhase {
public:
    PresentCardPhase(IGameplayInstance* instance, bool presentAnotherCard, int limitedCardHP, int counter,
                     bool isCountdown);

    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    void PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards) override;
    void PhaseUnSuspended(PlayerBase* owner) override;
    void PhaseAISupport(PlayerBase* owner) override;
    void PhaseAISupportFallback(PlayerBase* owner) override;

    int GetPhaseCount() const override { return mCounter; }

    bool mIsCountdown;
    int mCounter;
    bool mPresentAnotherCard;
    int mLimitedCardHP;
};

class WaitForPresentCardPhase : public WaitPhaseBase {
public:
    WaitForPresentCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

class ChooseTradeOrPresentCardPhase : public TurnPhaseBase, public IAISupportPhase {
public:
    explicit ChooseTradeOrPresentCardPhase(IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
    // In the countdown the computer always passes, after a short thinking pause.
    void PhaseAISupport(PlayerBase* owner) override;
};

class WaitForChooseTradeOrPresentCardPhase : public WaitPhaseBase {
public:
    WaitForChooseTradeOrPresentCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance);
    PhaseEventList PhaseStart(PlayerBase* owner) override;
    TurnPhasePtr PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                          const TurnArgumentList& arguments) override;
};

} // namespace GameplayEngine
