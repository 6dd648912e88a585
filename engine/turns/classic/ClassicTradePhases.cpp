/*
 * Plays one card trade as two matching chains of phases, one on the acting client and one on the
 * other clients. On the acting client TradeStartPhase passes to TradeWaitTargetReturnCardPhase
 * once the card has left, or ends the chain on a skip. The others begin in WaitForTradeCardPhase,
 * which branches on the event it gets, to TradeCardTargetedPhase where the card arrived and to
 * WaitForTradeCardProcessPhase elsewhere. PhaseStart opens the controls and returns the events
 * that may end the phase; PhaseEnd closes them and returns the next phase, or null to end the
 * chain. The acting seat's target mark is shared between the phases and has to last until the
 * return card has moved.
 */
#include "engine/turns/classic/ClassicTradePhases.h"

#include <mutex>
#include <string>

#include "engine/cards/CardBase.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/UICommands.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/classic/ClassicTurns.h"
#include "engine/turns/controls/ReturnCardButton.h"
#include "engine/turns/controls/TradeButton.h"

namespace GameplayEngine {

namespace {

// Passed to GameSleep between a selection and the click that acts on it.
constexpr int64_t AI_CLICK_PAUSE_MS = 500;
constexpr const char* NO_DISCARDABLE_CARD = "No discardable charater card in hand when applying AI support!";

// Computer support gives away the least-valued card it holds, whether or not it may be presented, by
// selecting it and clicking the given button (the trade or the return-card button).
void GiveLeastValuedCard(PlayerBase* owner, const TurnPhaseBase& phase, bool returnCard,
                         IGameplayInstance* instance) {
    // Both IDs are copied out as strings in one engine step and used in later ones, so no card or
    // button pointer is held across the pause.
    std::string cardID;
    std::string button;
    AISupportThread::RunEngineStep(instance, [&] {
        if (Cards::CardBase* card = owner->GetCharacterCardWithLeastScore(true)) {
            cardID = card->GetPropertyID();
        }
        OwnerPlayerSet* set = owner->GetOwnerPlayerSet();
        // The casts give both button types their common base, since the conditional expression
        // needs one type for its two results.
        const ComponentBase* component = returnCard
                                             ? static_cast<const ComponentBase*>(set->GetReturnCardButton())
                                             : static_cast<const ComponentBase*>(set->GetTradeButton());
        button = component != nullptr ? component->GetPropertyID() : std::string();
    });
    // An empty ID means the hand offered no card. The check stands before the first command, so a
    // failure leaves nothing selected.
    if (cardID.empty()) {
        throw QVException(NO_DISCARDABLE_CARD);
    }
    AISupportThread::RunEngineStep(instance, [&] { phase.GetUICommands()->OnCardSelected(cardID, false); });
    // The sleep lies between two engine steps rather than inside one, so the engine state is not
    // locked while the computer player waits.
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, instance);
    AISupportThread::RunEngineStep(instance, [&] {
        if (returnCard) {
            phase.GetUICommands()->OnReturnCardClicked(button, false);
        } else {
            phase.GetUICommands()->OnTradeButtonClicked(button, false);
        }
    });
}

} // namespace

// ---- acting client ----

TradeStartPhase::TradeStartPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

// A selection left over from before is dropped first, so the trade starts from an unselected hand.
// The ally is targeted in advance just for a ClassicModePlayer that has one; other owners start
// without a target.
PhaseEventList TradeStartPhase::PhaseStart(PlayerBase* owner) {
    owner->UnselectHandcards(true);
    if (GameplayInfoProvider* info = GetGameplayInfoProvider()) {
        info->SetOtherPlayerTargetable(owner, true);
    }
    owner->ActivateTradeButton(true);
    ClassicRules::ShowTip(*this, "STRING_YOUR_TRADECARD_START");
    if (dynamic_cast<ClassicModePlayer*>(owner) != nullptr && owner->GetAllyPlayer() != nullptr) {
        owner->GetAllyPlayer()->OnTargeted(true, owner, true);
    }
    // A card that leaves for another seat is reported here as OnMoveCardNotTargeted, the same
    // event that uninvolved clients receive for it.
    return TurnBindFunctionSet{TurnBindFunctions::OnMoveCardNotTargeted, TurnBindFunctions::OnSkipTrade};
}

// Targeting and the trade button are closed before the branch, so both exits leave them off. The
// chosen target itself stays marked after a trade, because the next phase reads it with
// GetTargetedPlayer.
TurnPhasePtr TradeStartPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner, const TurnArgumentList&) {
    if (GameplayInfoProvider* info = GetGameplayInfoProvider()) {
        info->SetOtherPlayerTargetable(owner, false);
    }
    owner->ActivateTradeButton(false);
    ClassicRules::CleanTips(*this);
    if (event == TurnBindFunctions::OnSkipTrade) {
        return nullptr;
    }
    return std::make_shared<TradeWaitTargetReturnCardPhase>(mBaseGame);
}

// Each access to the engine is a step of its own. Without an ally the trade is skipped through the
// player object, and the return keeps the code below from using a null ally.
void TradeStartPhase::PhaseAISupport(PlayerBase* owner) {
    PlayerBase* ally = nullptr;
    AISupportThread::RunEngineStep(mBaseGame, [&] { ally = owner->GetAllyPlayer(); });
    if (ally == nullptr) {
        AISupportThread::RunEngineStep(mBaseGame, [owner] {
            if (auto* classic = dynamic_cast<ClassicModePlayer*>(owner)) {
                classic->SkipTrade();
            }
        });
        return;
    }
    std::string allyID;
    AISupportThread::RunEngineStep(mBaseGame, [&] { allyID = ally->GetID(); });
    // The list is a local of this method because the command receives its address, so it must
    // outlive the engine step that uses it.
    const QVArgList targeted{true};
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnPlayerTargeted(allyID, false, &targeted); });
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
    // The argument false selects the trade button; TradeCardTargetedPhase passes true to use the
    // return button.
    GiveLeastValuedCard(owner, *this, false, mBaseGame);
}

TradeWaitTargetReturnCardPhase::TradeWaitTargetReturnCardPhase(IGameplayInstance* instance)
    : TurnPhaseBase(instance) {}

PhaseEventList TradeWaitTargetReturnCardPhase::PhaseStart(PlayerBase* owner) {
    // Kept as a spare for PhaseEnd, in case the owner's target has been cleared by the time the
    // return card arrives.
    mTarget = owner->GetTargetedPlayer();
    // The acting seat gives up control while the other seat chooses. PhaseEnd takes it back, so
    // the two calls must stay paired.
    owner->OnPlayerLeaveControlAction();
    ClassicRules::ShowTip(*this, "STRING_YOUR_TRADECARD_WAIT", {ClassicRules::PlayerName(*this, mTarget)});
    return TurnBindFunctionSet{TurnBindFunctions::OnAddCardAction};
}

TurnPhasePtr TradeWaitTargetReturnCardPhase::PhaseEnd(TurnBindFunctions, PlayerBase* owner,
                                                      const TurnArgumentList&) {
    owner->OnPlayerEnterControlAction();
    // The owner's current target comes first and the one remembered in PhaseStart is used if there
    // is none. Both can be null, hence the check before the mark is cleared.
    PlayerBase* target = owner->GetTargetedPlayer() != nullptr ? owner->GetTargetedPlayer() : mTarget;
    if (target != nullptr) {
        target->OnTargeted(false, owner, true);
    }
    // A null target is allowed here: PlayerName turns it into an empty string, and the tip is
    // still shown.
    ClassicRules::ShowTip(*this, "STRING_YOUR_TRADEPHASE_END", {ClassicRules::PlayerName(*this, target)});
    return nullptr;
}

// ---- other clients ----

WaitForTradeCardPhase::WaitForTradeCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// At this point the client cannot tell whether its own seat will be the target, so it waits for
// all three outcomes at once.
PhaseEventList WaitForTradeCardPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_PLAYER_TRADECARD_START",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    return TurnBindFunctionSet{TurnBindFunctions::OnAddCardAction, TurnBindFunctions::OnMoveCardNotTargeted,
                               TurnBindFunctions::OnSkipTrade};
}

// The event alone tells this client its role. If seat 1 of four gives a card to seat 3, the client
// of seat 3 gets OnAddCardAction and goes on to return a card, while those of seats 2 and 4 get
// OnMoveCardNotTargeted and go on waiting.
TurnPhasePtr WaitForTradeCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*, const TurnArgumentList&) {
    switch (event) {
    case TurnBindFunctions::OnAddCardAction:
        return std::make_shared<TradeCardTargetedPhase>(mCurrentProcessPlayer, mBaseGame);
    case TurnBindFunctions::OnMoveCardNotTargeted:
        return std::make_shared<WaitForTradeCardProcessPhase>(mCurrentProcessPlayer, mBaseGame);
    case TurnBindFunctions::OnSkipTrade:
        return nullptr;
    default:
        throw QVException("Unexpected Reaction function!");
    }
}

TradeCardTargetedPhase::TradeCardTargetedPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// The target gets control during another seat's turn, until PhaseEnd gives it up again. The return
// button is activated together with the acting seat, so this phase needs no choice of target.
PhaseEventList TradeCardTargetedPhase::PhaseStart(PlayerBase* owner) {
    owner->OnPlayerEnterControlAction();
    ClassicRules::ShowTip(*this, "STRING_PLAYER_TRADE_TARGETED",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    owner->ActivateReturnCardButton(true, mCurrentProcessPlayer);
    // This is the target's own card leaving its hand; the card it received has already ended the
    // phase before.
    return TurnBindFunctionSet{TurnBindFunctions::OnMoveCardNotTargeted};
}

TurnPhasePtr TradeCardTargetedPhase::PhaseEnd(TurnBindFunctions, PlayerBase* owner, const TurnArgumentList&) {
    owner->OnPlayerLeaveControlAction();
    ClassicRules::ShowTip(*this, "STRING_PLAYER_TRADECARD_END",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    owner->ActivateReturnCardButton(false, nullptr);
    // The mark was set by the acting seat, so the target is looked up there and not on this
    // client's owner.
    if (PlayerBase* target = mCurrentProcessPlayer->GetTargetedPlayer()) {
        target->OnTargeted(false, mCurrentProcessPlayer, true);
    }
    return nullptr;
}

void TradeCardTargetedPhase::PhaseAISupport(PlayerBase* owner) {
    GiveLeastValuedCard(owner, *this, true, mBaseGame);
}

WaitForTradeCardProcessPhase::WaitForTradeCardProcessPhase(PlayerBase* currentProcessPlayer,
                                                           IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// The first card's move ended WaitForTradeCardPhase, so the OnMoveCardNotTargeted awaited here
// belongs to the return card. Should the acting seat have no target, its name in the tip is empty.
PhaseEventList WaitForTradeCardProcessPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_PLAYER_TRADECARD_PROCESS",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer),
                           ClassicRules::PlayerName(*this, mCurrentProcessPlayer->GetTargetedPlayer())});
    return TurnBindFunctionSet{TurnBindFunctions::OnMoveCardNotTargeted};
}

TurnPhasePtr WaitForTradeCardProcessPhase::PhaseEnd(TurnBindFunctions, PlayerBase* owner,
                                                    const TurnArgumentList&) {
    ClassicRules::ShowTip(*this, "STRING_PLAYER_TRADECARD_END",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    // The mark is cleared on this client too, as each client keeps its own view of the seats.
    if (PlayerBase* target = mCurrentProcessPlayer->GetTargetedPlayer()) {
        target->OnTargeted(false, owner, true);
    }
    return nullptr;
}

// ---- revive (never built) ----

PlayerRevivePhase::PlayerRevivePhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

PhaseEventList PlayerRevivePhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnPlayerRevived};
}

PlayerReviveWaitPhase::PlayerReviveWaitPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

PhaseEventList PlayerReviveWaitPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnPlayerRevived};
}

} // namespace GameplayEngine

// Every phase class defined above has its line here, outside the namespace.
REGISTER_TURN_PHASE(TradeStartPhase)
REGISTER_TURN_PHASE(TradeWaitTargetReturnCardPhase)
REGISTER_TURN_PHASE(WaitForTradeCardPhase)
REGISTER_TURN_PHASE(TradeCardTargetedPhase)
REGISTER_TURN_PHASE(WaitForTradeCardProcessPhase)
REGISTER_TURN_PHASE(PlayerRevivePhase)
REGISTER_TURN_PHASE(PlayerReviveWaitPhase)
