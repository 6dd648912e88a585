/*
 * Builds the Classic turns out of phases, once for the acting seat and once as a mirror for the
 * clients that wait for it. A turn's constructor queues the opening phases; from there PhaseStart
 * names the events that may end a phase, and PhaseEnd returns a follow-up phase or null to go on
 * with the queue. The mirror reaches its next phase from the same events and rule values, so a
 * change to a branch on one side needs its counterpart on the other. The rule functions at the top
 * read the match's manager and fall back to plain defaults without one. Computer support plays a
 * phase by sending the same commands as the buttons, in short engine steps with pauses between
 * them.
 */
#include "engine/turns/classic/ClassicTurns.h"

#include <algorithm>
#include <mutex>

#include "engine/cards/CardBase.h"
#include "engine/cards/HandCardPile.h"
#include "engine/foundation/CardDeckProperty.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/GameBaseObject.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/QVSettings.h"
#include "engine/foundation/QVThread.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/UICommands.h"
#include "engine/turns/AISupportThread.h"
#include "engine/turns/ClassicModePlayer.h"
#include "engine/turns/OwnerPlayerSet.h"
#include "engine/turns/classic/ClassicTradePhases.h"
#include "engine/turns/controls/ButtonBase.h"
#include "engine/turns/controls/ChoosePresentOrTradeButton.h"
#include "engine/turns/controls/PresentCardButton.h"
#include "engine/turns/controls/TradeAndOtherOptionButton.h"
#include "engine/turns/controls/TurnEndButton.h"

#if __has_include("engine/match/ClassicGameplayManager.h")
#include "engine/match/ClassicGameplayManager.h"
// Lets the code build with or without the manager's header. Without it IsComboOn relies on the
// IClassicRuleValues interface alone.
#define PALACE_CLASSIC_HAS_MANAGER 1
#else
#define PALACE_CLASSIC_HAS_MANAGER 0
#endif

#if __has_include("engine/match/TipMessageCollection.h")
#include "engine/match/IPhaseDecisions.h"
#include "engine/match/TipMessageCollection.h"
// Where this is 0, PlayerName answers with the seat's ID and CleanTips does no more than notify
// the observer.
#define PALACE_CLASSIC_HAS_TIPS 1
#else
#define PALACE_CLASSIC_HAS_TIPS 0
#endif

namespace GameplayEngine {

// ---- rule values and tips ----

namespace ClassicRules {

namespace {

// Function-local statics are built on first use, and C++ makes that thread-safe, so the lock and
// the observer work whatever the order of static initialisation.
std::mutex& ObserverLock() {
    static std::mutex lock;
    return lock;
}

// One observer serves the whole process, not one match; the instance handed to it tells the
// matches apart. Access goes through ObserverLock.
TipObserver& Observer() {
    static TipObserver observer;
    return observer;
}

// The observer is copied under the lock and called after the lock is released. Called inside it,
// an observer that used SetTipObserver would deadlock on the non-recursive mutex. In exchange, an
// observer that has just been replaced may still receive one last tip.
void Notify(IGameplayInstance* instance, const std::string& key, const QVArgList& args) {
    TipObserver observer;
    {
        std::lock_guard lock(ObserverLock());
        observer = Observer();
    }
    if (observer) {
        observer(instance, key, args);
    }
}

} // namespace

// The concrete manager is asked first and the interface second, which lets another manager supply
// the value. A null instance or manager passes through both casts as null and ends in false.
bool IsComboOn(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
#if PALACE_CLASSIC_HAS_MANAGER
    if (auto* classic = dynamic_cast<ClassicGameplayManager*>(manager)) {
        return classic->GetComboSwitch();
    }
#endif
    if (auto* values = dynamic_cast<IClassicRuleValues*>(manager)) {
        return values->GetComboSwitch();
    }
    return false;
}

// Without an instance or a manager the count is 0 rather than an error.
int GetPlayerCount(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    return manager != nullptr ? static_cast<int>(manager->GetPlayerList().size()) : 0;
}

// A read that also clears: the first turn built after the flag was set gets true, the next one
// gets false and draws as usual. Call it just once for each turn, as a second call would answer
// false for the same turn.
bool ConsumeSkipFirstDrawCard(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    if (manager == nullptr || !manager->GetSkipFirstDrawCard()) {
        return false;
    }
    manager->SetSkipFirstDrawCard(false);
    return true;
}

// A missing deck counts as an empty one, so a countdown turn then queues no draw.
int GetSharedDeckCount(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    CardDeckProperty* deck = manager != nullptr ? manager->GetCardDeck() : nullptr;
    return deck != nullptr ? deck->GetCount() : 0;
}

// Goes by the cards' current discardable state, so the answer is no fresher than the last update
// of that state. Null entries are skipped, and an empty hand or a missing owner gives false.
bool HasPresentableCard(const PlayerBase* owner) {
    if (owner == nullptr || owner->GetCardDict() == nullptr) {
        return false;
    }
    for (Cards::CardBase* card : owner->GetCardDict()->Values()) {
        if (card != nullptr && card->GetIsDiscardable()) {
            return true;
        }
    }
    return false;
}

// The message goes out before the observer hears of it, and both get the same key and arguments.
// Tips sent past this function do not reach the observer.
void ShowTip(const GameBaseObject& source, const std::string& key, const QVArgList& args) {
    source.ShowTipMessage(key, args);
    Notify(source.GetBaseGame(), key, args);
}

// Safe to build tip arguments with when there may be no player: null becomes an empty string
// before anything else is looked at.
std::string PlayerName(const GameBaseObject& source, const PlayerBase* player) {
    if (player == nullptr) {
        return {};
    }
#if PALACE_CLASSIC_HAS_TIPS
    if (TipMessageCollection* tips = source.GetTipMessageCollection()) {
        return tips->GetPlayerName(player);
    }
#else
    (void)source;
#endif
    return player->GetID();
}

// Messages of type NORMAL are removed and other types stay. The observer gets the word Clean in
// place of a string key, even where there is no tip collection to clean.
void CleanTips(const GameBaseObject& source) {
#if PALACE_CLASSIC_HAS_TIPS
    if (TipMessageCollection* tips = source.GetTipMessageCollection()) {
        tips->Clean(MessageType::NORMAL);
    }
#endif
    Notify(source.GetBaseGame(), "Clean", {});
}

// Passing an empty observer switches the notification off, since Notify tests it before the call.
void SetTipObserver(TipObserver observer) {
    std::lock_guard lock(ObserverLock());
    Observer() = std::move(observer);
}

} // namespace ClassicRules

namespace {

// Gives null for a null player as well as for one of another type, so callers use it as the test
// for steps that exist only in Classic.
ClassicModePlayer* AsClassic(PlayerBase* player) {
    return dynamic_cast<ClassicModePlayer*>(player);
}

// One move of computer support: under the instance's engine-state mutex, and refused once the support
// run has been stopped.
constexpr int64_t AI_CLICK_PAUSE_MS = 500;

// A missing button becomes an empty ID, which keeps the reads inside an engine step free of null
// checks.
std::string ButtonIDOf(const ComponentBase* button) {
    return button != nullptr ? button->GetPropertyID() : std::string();
}
constexpr const char* NO_DISCARDABLE_CARD = "No discardable charater card in hand when applying AI support!";

} // namespace

// ---- starter's hide-card turn ----

ClassicStarterHideCardTurn::ClassicStarterHideCardTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : PlayerTurnBase(ownerPlayer, instance) {
    QueueNewPhase(std::make_shared<StarterHideCardPhase>(instance), false);
}

void ClassicStarterHideCardTurn::TurnStart() {
    GELogger()->Info("ClassicStarterHideCardTurn Start!");
    ClassicRules::ShowTip(*this, "STRING_MATCH_INIT_2");
    PlayerTurnBase::TurnStart();
}

// The base class closes this turn before the player's turn start is announced; in the other order
// the new turn would begin while this one was still open.
void ClassicStarterHideCardTurn::TurnEnd() {
    GELogger()->Info("ClassicStarterHideCardTurn TurnEnd!");
    PlayerTurnBase::TurnEnd();
    mOwnerPlayer->OnPlayerTurnStartAction(true);
}

ClassicWaitForStarterTurn::ClassicWaitForStarterTurn(PlayerBase* ownerPlayer, PlayerBase* starterPlayer,
                                                     IGameplayInstance* instance)
    : WaitTurnBase(ownerPlayer, starterPlayer, instance), mStarterPlayer(starterPlayer) {}

void ClassicWaitForStarterTurn::TurnStart() {
    GELogger()->Info("ClassicWaitForStarterTurn Start!");
    ClassicRules::ShowTip(*this, "STRING_MATCH_INIT_1");
    // This turn queues its phase at the start and not in the constructor, so the line has to stay
    // ahead of the base call below, which sets the turn going.
    QueueNewPhase(std::make_shared<WaitForStarterHideCardPhase>(mStarterPlayer, mBaseGame), false);
    mOwnerPlayer->SetCardSelectable(false);
    ClassicRules::ShowTip(*this, "STRING_STARTER_PREPARE_WAIT");
    PlayerTurnBase::TurnStart();
}

void ClassicWaitForStarterTurn::TurnEnd() {
    GELogger()->Info("ClassicWaitForStarterTurn TurnEnd!");
    ClassicRules::ShowTip(*this, "STRING_HIDE_CARD", {ClassicRules::PlayerName(*this, mStarterPlayer)});
    PlayerTurnBase::TurnEnd();
}

StarterHideCardPhase::StarterHideCardPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

// The preparing mode is entered just for a Classic player, but the phase waits for the hidden card
// in either case.
PhaseEventList StarterHideCardPhase::PhaseStart(PlayerBase* owner) {
    ClassicRules::ShowTip(*this, "STRING_STARTER_PREPARE");
    if (ClassicModePlayer* classic = AsClassic(owner)) {
        classic->EnterStarterPrepare(true);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnOneCardHidden};
}

WaitForStarterHideCardPhase::WaitForStarterHideCardPhase(PlayerBase* currentProcessPlayer,
                                                         IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

PhaseEventList WaitForStarterHideCardPhase::PhaseStart(PlayerBase*) {
    // The same event ends the starter's own phase, which keeps this client in step with it.
    return TurnBindFunctionSet{TurnBindFunctions::OnOneCardHidden};
}

// ---- normal turn ----

ClassicNormalTurn::ClassicNormalTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : NormalTurnBase(ownerPlayer, instance) {
    // Decides how the turn opens. If the skip flag was set, there is no draw and no choice and the
    // turn begins with presenting. Otherwise combo play draws at once, except at a table of
    // TRADE_TABLE_PLAYER_COUNT seats, where the player chooses between trade and draw just as
    // without combos.
    if (!ClassicRules::ConsumeSkipFirstDrawCard(instance)) {
        if (ClassicRules::IsComboOn(instance) &&
            ClassicRules::GetPlayerCount(instance) != ClassicRules::TRADE_TABLE_PLAYER_COUNT) {
            QueueNewPhase(std::make_shared<DrawCardPhase>(instance), false);
        } else {
            QueueNewPhase(std::make_shared<ChooseTradeOrDrawCardPhase>(instance), false);
        }
    }
    // Starts a fresh chain: not a forced extra present, no HP limit, first present of the turn, no
    // countdown. It is queued last, so it follows the draw or the trade.
    QueueNewPhase(std::make_shared<PresentCardPhase>(instance, false, HandCardPile::MAX_HP_LIMIT, 1, false),
                  false);
}

std::string ClassicNormalTurn::StartTipKey() const {
    return ClassicRules::IsComboOn(mBaseGame) ? "STRING_YOUR_AUTO_DRAWCARD" : "STRING_YOUR_TURN_START";
}

ClassicWaitTurn::ClassicWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer,
                                 IGameplayInstance* instance)
    : NormalWaitTurnBase(ownerPlayer, currentProcessPlayer, instance) {
    // Must take the same decision as ClassicNormalTurn. If the two differed, this client would
    // wait for an event that the acting seat's phase does not produce.
    if (!ClassicRules::ConsumeSkipFirstDrawCard(instance)) {
        if (ClassicRules::IsComboOn(instance) &&
            ClassicRules::GetPlayerCount(instance) != ClassicRules::TRADE_TABLE_PLAYER_COUNT) {
            QueueNewPhase(std::make_shared<WaitForDrawCardPhase>(currentProcessPlayer, instance), false);
        } else {
            QueueNewPhase(std::make_shared<WaitForChooseTradeOrDrawCardPhase>(currentProcessPlayer, instance),
                          false);
        }
    }
    QueueNewPhase(std::make_shared<WaitForPresentCardPhase>(currentProcessPlayer, instance), false);
}

std::string ClassicWaitTurn::StartTipKey() const {
    return ClassicRules::IsComboOn(mBaseGame) ? "STRING_PLAYER_AUTO_DRAWCARD" : "STRING_PLAYER_TURN_START";
}

// ---- countdown turn ----

ClassicCountdownTurn::ClassicCountdownTurn(PlayerBase* ownerPlayer, IGameplayInstance* instance)
    : CountdownTurnBase(ownerPlayer, instance) {
    // The order of the two tests matters. The flag is consumed first, even when the deck is empty;
    // with the deck tested first, an empty deck would leave the flag set and a later turn would
    // lose its draw.
    if (!ClassicRules::ConsumeSkipFirstDrawCard(instance) && ClassicRules::GetSharedDeckCount(instance) > 0) {
        QueueNewPhase(std::make_shared<DrawCardPhase>(instance), false);
    }
    QueueNewPhase(std::make_shared<ChooseTradeOrPresentCardPhase>(instance), false);
}

ClassicCountdownWaitTurn::ClassicCountdownWaitTurn(PlayerBase* ownerPlayer, PlayerBase* currentProcessPlayer,
                                                   IGameplayInstance* instance)
    : CountdownWaitTurnBase(ownerPlayer, currentProcessPlayer, instance) {
    // The mirror has no draw to leave out, but it is the turn built first after a reconnect as often as
    // any other; the flag is spent here, or it would take the draw of a later turn of the owner's own.
    ClassicRules::ConsumeSkipFirstDrawCard(instance);
    QueueNewPhase(std::make_shared<WaitForChooseTradeOrPresentCardPhase>(currentProcessPlayer, instance),
                  false);
}

// ---- draw ----

DrawCardPhase::DrawCardPhase(IGameplayInstance* instance) : TurnPhaseBase(instance) {}

// Asks for one card and lets its arrival end the phase, so the turn does not go on before the card
// is in the hand.
PhaseEventList DrawCardPhase::PhaseStart(PlayerBase* owner) {
    owner->OnPlayerDrawCardAction(1);
    return TurnBindFunctionSet{TurnBindFunctions::OnAddCardAction};
}

// Null hands over to the queue: the present phase in a normal turn, the choice between trade and
// present in a countdown turn.
TurnPhasePtr DrawCardPhase::PhaseEnd(TurnBindFunctions, PlayerBase*, const TurnArgumentList&) {
    ClassicRules::CleanTips(*this);
    return nullptr;
}

WaitForDrawCardPhase::WaitForDrawCardPhase(PlayerBase* currentProcessPlayer, IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// The waiting client asks for no card itself. It names the drawing seat and waits for that seat's
// card.
PhaseEventList WaitForDrawCardPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_PLAYER_DRAWCARD_START",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    return TurnBindFunctionSet{TurnBindFunctions::OnAddCardAction};
}

// ---- choose trade or draw ----

ChooseTradeOrDrawCardPhase::ChooseTradeOrDrawCardPhase(IGameplayInstance* instance)
    : TurnPhaseBase(instance) {}

// Nothing is decided here; the two buttons report the choice as one of the two events.
PhaseEventList ChooseTradeOrDrawCardPhase::PhaseStart(PlayerBase* owner) {
    if (ClassicModePlayer* classic = AsClassic(owner)) {
        classic->OnShowChooseButtons(true);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnChooseTradeCard, TurnBindFunctions::OnChooseDrawCard};
}

// The buttons are hidden before the branch, so they are gone whichever phase follows. The phase
// returned runs ahead of the PresentCardPhase that ClassicNormalTurn has queued.
TurnPhasePtr ChooseTradeOrDrawCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                                  const TurnArgumentList&) {
    if (ClassicModePlayer* classic = AsClassic(owner)) {
        classic->OnShowChooseButtons(false);
    }
    switch (event) {
    case TurnBindFunctions::OnChooseDrawCard:
        return std::make_shared<DrawCardPhase>(mBaseGame);
    case TurnBindFunctions::OnChooseTradeCard:
        return std::make_shared<TradeStartPhase>(mBaseGame);
    default:
        throw QVException("Unexpected Reaction function!");
    }
}

// Computer support takes the draw every time and does not trade from this choice. The button's ID
// is read in one step and clicked in the next.
void ChooseTradeOrDrawCardPhase::PhaseAISupport(PlayerBase* owner) {
    std::string button;
    AISupportThread::RunEngineStep(
        mBaseGame, [&] { button = ButtonIDOf(owner->GetOwnerPlayerSet()->GetChooseDrawOrTradeButton()); });
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnChooseDrawCardClicked(button, false); });
}

WaitForChooseTradeOrDrawCardPhase::WaitForChooseTradeOrDrawCardPhase(PlayerBase* currentProcessPlayer,
                                                                     IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

PhaseEventList WaitForChooseTradeOrDrawCardPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnChooseTradeCard, TurnBindFunctions::OnChooseDrawCard};
}

// Mirrors the acting side's branches: a draw there is a wait for the draw here, and a trade there
// opens the waiting side of the trade chain. An event outside the two awaited ones is an error.
TurnPhasePtr WaitForChooseTradeOrDrawCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                         const TurnArgumentList&) {
    switch (event) {
    case TurnBindFunctions::OnChooseDrawCard:
        return std::make_shared<WaitForDrawCardPhase>(mCurrentProcessPlayer, mBaseGame);
    case TurnBindFunctions::OnChooseTradeCard:
        return std::make_shared<WaitForTradeCardPhase>(mCurrentProcessPlayer, mBaseGame);
    default:
        throw QVException("Unexpected Reaction function!");
    }
}

// ---- present ----

PresentCardPhase::PresentCardPhase(IGameplayInstance* instance, bool presentAnotherCard, int limitedCardHP,
                                   int counter, bool isCountdown)
    : TurnPhaseBase(instance), mIsCountdown(isCountdown), mCounter(counter),
      mPresentAnotherCard(presentAnotherCard), mLimitedCardHP(limitedCardHP) {}

PhaseEventList PresentCardPhase::PhaseStart(PlayerBase* owner) {
    owner->OnPlayerEnterControlAction();
    owner->UnselectHandcards(true);
    owner->SetCardDiscardable(true, false);
    // The limit goes onto the pile before the present status is updated, and HasPresentableCard
    // reads the cards after both. In another order the check could judge the hand by the state of
    // the previous phase.
    owner->GetHandCardPile()->SetLimitedCardHP(mLimitedCardHP);
    owner->UpdateCardPresentStatus(true);
    owner->ActivatePresentCardButton(true);
    const bool noLimit = mLimitedCardHP == HandCardPile::MAX_HP_LIMIT;
    // Full means above the limit, not at it: with a limit of 3, four cards force a present and
    // three do not.
    const bool fullHand = owner->GetHandCardCount() > ClassicRules::MAX_HAND_AFTER_PRESENT;
    if (fullHand && !ClassicRules::HasPresentableCard(owner)) {
        // Nothing in the full hand may be presented: the turn may only end.
        owner->ShowTurnEndButton(true);
    }
    // This case comes first because a forced extra present also has a full hand and would
    // otherwise show the ordinary forced tip.
    if (mPresentAnotherCard) {
        ClassicRules::ShowTip(*this, "STRING_YOUR_PRESENT_ANOTHER_CARD_START",
                              {ClassicRules::MAX_HAND_AFTER_PRESENT});
    } else if (fullHand) {
        if (noLimit) {
            ClassicRules::ShowTip(*this, "STRING_YOUR_FORCE_PRESENT_CARD_START");
        } else {
            ClassicRules::ShowTip(*this, "STRING_YOUR_PRESENT_CARD_COMBO", {mLimitedCardHP});
        }
    } else {
        if (noLimit) {
            ClassicRules::ShowTip(*this, "STRING_YOUR_PRESENT_CARD_START");
        } else {
            ClassicRules::ShowTip(*this, "STRING_YOUR_PRESENT_CARD_COMBO", {mLimitedCardHP});
        }
        // With a small hand presenting is a free choice, so the end button is offered beside it.
        // With a full hand it appears only through the check above.
        owner->ShowTurnEndButton(true);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnCardPresentEnd, TurnBindFunctions::OnDirectTurnEnd};
}

// Chooses what follows a present or an end request. With a limit of 3, a present that leaves 4
// cards returns a forced phase with the counter one higher. One that leaves 3 returns a voluntary
// phase if combos are on; without combos it returns null and the chain is over.
TurnPhasePtr PresentCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner, const TurnArgumentList&) {
    TurnPhasePtr next;
    if (event == TurnBindFunctions::OnDirectTurnEnd) {
        // The counterpart of the end button's rule in PhaseStart: a full hand may end the turn
        // only if nothing in it can be presented. An end request that breaks the rule throws
        // before any control is closed.
        if (owner->GetHandCardCount() > ClassicRules::MAX_HAND_AFTER_PRESENT &&
            ClassicRules::HasPresentableCard(owner)) {
            throw QVException("Hand card number still larger than 3, can not end turn!");
        }
        // The pile outlives the phase, so a combo limit left on it would reach into later turns.
        // The branches that build another PresentCardPhase need no reset, because its PhaseStart
        // sets the limit anew.
        owner->GetHandCardPile()->SetLimitedCardHP(HandCardPile::MAX_HP_LIMIT);
    } else if (owner->GetHandCardCount() > ClassicRules::MAX_HAND_AFTER_PRESENT) {
        // The forced extra present has no combo limit and no countdown skills, even in a countdown turn.
        next = std::make_shared<PresentCardPhase>(mBaseGame, true, HandCardPile::MAX_HP_LIMIT, mCounter + 1,
                                                  false);
    } else if (ClassicRules::IsComboOn(mBaseGame)) {
        ClassicModePlayer* classic = AsClassic(owner);
        // The next present is limited by the HP of the last one: after a card of HP 5 the limit is
        // 5. Zero is a valid limit, hence the test for 0 or more; a negative value, or an owner
        // that is not a Classic player, means no limit.
        const int limit = classic != nullptr && classic->GetLastPresentedCardHP() >= 0
                              ? classic->GetLastPresentedCardHP()
                              : HandCardPile::MAX_HP_LIMIT;
        // The countdown mark is carried along the combo. After a forced extra present it is
        // already false and stays so for the rest of the chain.
        next = std::make_shared<PresentCardPhase>(mBaseGame, false, limit, mCounter + 1, mIsCountdown);
    } else {
        owner->GetHandCardPile()->SetLimitedCardHP(HandCardPile::MAX_HP_LIMIT);
    }
    // The controls are closed even when another present follows, because that phase opens them
    // again according to its own hand and limit.
    owner->ActivatePresentCardButton(false);
    owner->SetCardDiscardable(false, false);
    owner->ShowTurnEndButton(false);
    return next;
}

// The base class suspends the phase first, then the two buttons go, so that neither can be clicked
// while something else runs on top of the present.
void PresentCardPhase::PhaseSuspended(PlayerBase* owner, bool continuePrevPhaseAfterwards) {
    TurnPhaseBase::PhaseSuspended(owner, continuePrevPhaseAfterwards);
    owner->ActivatePresentCardButton(false);
    owner->ShowTurnEndButton(false);
}

// Undoes the suspension in reverse order: the buttons are back before the base class resumes the
// phase.
void PresentCardPhase::PhaseUnSuspended(PlayerBase* owner) {
    owner->ActivatePresentCardButton(true);
    owner->ShowTurnEndButton(true);
    TurnPhaseBase::PhaseUnSuspended(owner);
}

// The plain move of computer support: end the turn if the hand is small enough, otherwise present
// the least-valued card that may be presented. With a limit of 3, a hand of 3 ends the turn and a
// hand of 4 presents. The whole decision is taken in one engine step, so it rests on a single
// state of the hand.
void PresentCardPhase::PhaseAISupportFallback(PlayerBase* owner) {
    std::string cardID;
    bool endTurn = false;
    std::string turnEndButton;
    std::string presentButton;
    AISupportThread::RunEngineStep(mBaseGame, [&] {
        turnEndButton = ButtonIDOf(owner->GetOwnerPlayerSet()->GetTurnEndButton());
        presentButton = ButtonIDOf(owner->GetOwnerPlayerSet()->GetPresentCardButton());
        if (owner->GetHandCardCount() <= ClassicRules::MAX_HAND_AFTER_PRESENT) {
            endTurn = true;
            // Leaves the engine step only; the method goes on at the test of endTurn.
            return;
        }
        // The argument false keeps to cards that may be presented, while the trade phases pass
        // true and may give away any card.
        if (Cards::CardBase* card = owner->GetCharacterCardWithLeastScore(false)) {
            cardID = card->GetPropertyID();
        } else if (!ClassicRules::HasPresentableCard(owner)) {
            // A full hand that may present nothing ends the turn as it is.
            owner->ShowTurnEndButton(true);
            endTurn = true;
        }
    });
    // Tested before the card ID, which is empty in this case too and would otherwise count as an
    // error.
    if (endTurn) {
        AISupportThread::RunEngineStep(mBaseGame,
                                       [&] { GetUICommands()->OnTurnEndClicked(turnEndButton, false); });
        return;
    }
    // Reached when the hand has a presentable card and yet no least-valued one was returned.
    // Throwing stops the support here, before an empty selection is sent.
    if (cardID.empty()) {
        throw QVException(NO_DISCARDABLE_CARD);
    }
    AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnCardSelected(cardID, false); });
    QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
    AISupportThread::RunEngineStep(mBaseGame,
                                   [&] { GetUICommands()->OnPresentCardClicked(presentButton, false); });
}

void PresentCardPhase::PhaseAISupport(PlayerBase* owner) {
    // Without combos a turn presents only while the hand is above 3 cards, so the plain move is the whole
    // choice. With combos the chain may go on, and the decision maker of the computer players weighs each
    // presentable card (and stopping) by look-ahead; a choice that comes back empty makes the plain move.
    bool combo = false;
    // The switch is read inside an engine step, like other match state, because this method does
    // not run under the engine's lock.
    AISupportThread::RunEngineStep(mBaseGame, [&] { combo = ClassicRules::IsComboOn(mBaseGame); });
    if (!combo) {
        PhaseAISupportFallback(owner);
        return;
    }
    // The pause is real time and a setting: a person watching sees it, a match nobody watches sets 0.
    QVThread::SleepInRealtimeMS(std::max(0, SettingKeys::AI_PRESENT_PAUSE_MS.Read()), mBaseGame);
    GELogger()->Debug("PhaseAISupport PresentCardPhase GameSleep done");
    // An empty optional means that no decision was made, and the plain move follows. That differs
    // from a decision without a card, which is a choice to stop and ends the turn.
    std::optional<ClassicPresentChoice> decision;
    IPhaseDecisions::With(mBaseGame,
                          [&](IPhaseDecisions& core) { decision = core.ChooseClassicPresent(owner); });
    PlayDecisionOrFallback(owner, decision, [&](const ClassicPresentChoice& chosen) {
        std::string cardID;
        std::string turnEndButton;
        std::string presentButton;
        // The chosen card's pointer is used in this one step only. The commands after it work with
        // the ID, since the pause leaves time for the state to change.
        AISupportThread::RunEngineStep(mBaseGame, [&] {
            turnEndButton = ButtonIDOf(owner->GetOwnerPlayerSet()->GetTurnEndButton());
            presentButton = ButtonIDOf(owner->GetOwnerPlayerSet()->GetPresentCardButton());
            if (chosen.mCardToPresent != nullptr) {
                cardID = chosen.mCardToPresent->GetPropertyID();
            }
        });
        // No card in the decision means that the look-ahead prefers stopping, so the turn is ended
        // instead of the fallback being played.
        if (cardID.empty()) {
            AISupportThread::RunEngineStep(mBaseGame,
                                           [&] { GetUICommands()->OnTurnEndClicked(turnEndButton, false); });
            return;
        }
        AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnCardSelected(cardID, false); });
        QVThread::GameSleep(AI_CLICK_PAUSE_MS, mBaseGame);
        AISupportThread::RunEngineStep(mBaseGame,
                                       [&] { GetUICommands()->OnPresentCardClicked(presentButton, false); });
    });
}

WaitForPresentCardPhase::WaitForPresentCardPhase(PlayerBase* currentProcessPlayer,
                                                 IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// Both events that can end the acting seat's PresentCardPhase are awaited, so each of its presents
// also ends one wait here.
PhaseEventList WaitForPresentCardPhase::PhaseStart(PlayerBase*) {
    ClassicRules::ShowTip(*this, "STRING_PLAYER_PRESENT_CARD_START",
                          {ClassicRules::PlayerName(*this, mCurrentProcessPlayer)});
    return TurnBindFunctionSet{TurnBindFunctions::OnCardPresentEnd, TurnBindFunctions::OnDirectTurnEnd};
}

TurnPhasePtr WaitForPresentCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                               const TurnArgumentList&) {
    // The acting seat ends its turn directly only when it may: with a small hand, or with a full hand
    // that may present nothing. Either way the wait ends with it.
    if (event == TurnBindFunctions::OnDirectTurnEnd) {
        return nullptr;
    }
    // With combos the acting seat may present again whatever its hand, so the wait goes on until
    // that seat ends its turn directly.
    if (ClassicRules::IsComboOn(mBaseGame)) {
        return std::make_shared<WaitForPresentCardPhase>(mCurrentProcessPlayer, mBaseGame);
    }
    // Without combos the seat's hand count decides, by the same limit as in PresentCardPhase: 4
    // cards left mean another forced present to wait for, 3 mean that the turn is over. The count
    // has to include the present that just ended.
    if (mCurrentProcessPlayer->GetHandCardCount() <= ClassicRules::MAX_HAND_AFTER_PRESENT) {
        return nullptr;
    }
    return std::make_shared<WaitForPresentCardPhase>(mCurrentProcessPlayer, mBaseGame);
}

// ---- choose trade or present (countdown) ----

ChooseTradeOrPresentCardPhase::ChooseTradeOrPresentCardPhase(IGameplayInstance* instance)
    : TurnPhaseBase(instance) {}

// The countdown buttons are shown to a Classic player only, but the three exits are awaited for
// any owner.
PhaseEventList ChooseTradeOrPresentCardPhase::PhaseStart(PlayerBase* owner) {
    if (ClassicModePlayer* classic = AsClassic(owner)) {
        classic->OnShowCountdownPhaseButtons(true);
    }
    return TurnBindFunctionSet{TurnBindFunctions::OnChooseTradeCard, TurnBindFunctions::OnChoosePresentCard,
                               TurnBindFunctions::OnDirectTurnEnd};
}

// The buttons are hidden first for every exit. Passing returns null, and as ClassicCountdownTurn
// queues nothing after this phase, the turn ends with it.
TurnPhasePtr ChooseTradeOrPresentCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase* owner,
                                                     const TurnArgumentList&) {
    if (ClassicModePlayer* classic = AsClassic(owner)) {
        classic->OnShowCountdownPhaseButtons(false);
    }
    switch (event) {
    case TurnBindFunctions::OnDirectTurnEnd:
        return nullptr;
    case TurnBindFunctions::OnChoosePresentCard:
        // The last argument marks the chain as a countdown one, in contrast to the present phase
        // that ClassicNormalTurn queues. The chain starts without an HP limit, with its counter at
        // 1.
        return std::make_shared<PresentCardPhase>(mBaseGame, false, HandCardPile::MAX_HP_LIMIT, 1, true);
    case TurnBindFunctions::OnChooseTradeCard:
        // No present phase is queued behind this one, so in a countdown turn a trade takes the
        // place of presenting.
        return std::make_shared<TradeStartPhase>(mBaseGame);
    default:
        throw QVException("Countdown TurnPhaseBase PhaseEnd: Unexpected Reaction function!");
    }
}

void ChooseTradeOrPresentCardPhase::PhaseAISupport(PlayerBase* owner) {
    constexpr int32_t MAX_THINKING_MS = 300;
    // Stays 0 if the match has no random source, and the computer then answers without a pause.
    int32_t thinking = 0;
    AISupportThread::RunEngineStep(mBaseGame, [this, &thinking] {
        if (QVMath* math = GetMath()) {
            thinking = math->RandNext(0, MAX_THINKING_MS);
        }
    });
    QVThread::GameSleep(thinking, mBaseGame);
    // The computer passes, unless the countdown's draw left it more cards than a turn may end with (the
    // countdown starts when the first deck runs out, so another seat may still draw): passing would be
    // refused and the match would wait for ever, so it presents instead.
    std::string button;
    // Worked out in the same step as the button, so the ID always fits the command sent below.
    // With a limit of 3, a hand of 4 takes the present button and a hand of 3 the end button.
    bool mustPresent = false;
    AISupportThread::RunEngineStep(mBaseGame, [&] {
        mustPresent = owner->GetHandCardCount() > ClassicRules::MAX_HAND_AFTER_PRESENT;
        button = mustPresent ? ButtonIDOf(owner->GetOwnerPlayerSet()->GetPresentOrTradeButton())
                             : ButtonIDOf(owner->GetOwnerPlayerSet()->GetTurnEndButton());
    });
    // Choosing to present only opens a PresentCardPhase; which card goes is decided there by that
    // phase's own computer support.
    if (mustPresent) {
        AISupportThread::RunEngineStep(
            mBaseGame, [&] { GetUICommands()->OnChoosePresentOrTrade_PresentClicked(button, false); });
    } else {
        AISupportThread::RunEngineStep(mBaseGame, [&] { GetUICommands()->OnTurnEndClicked(button, false); });
    }
}

WaitForChooseTradeOrPresentCardPhase::WaitForChooseTradeOrPresentCardPhase(PlayerBase* currentProcessPlayer,
                                                                           IGameplayInstance* instance)
    : WaitPhaseBase(currentProcessPlayer, instance) {}

// No tip is shown while the acting seat decides; the phases that follow a present or a trade
// announce themselves.
PhaseEventList WaitForChooseTradeOrPresentCardPhase::PhaseStart(PlayerBase*) {
    return TurnBindFunctionSet{TurnBindFunctions::OnChooseTradeCard, TurnBindFunctions::OnChoosePresentCard,
                               TurnBindFunctions::OnDirectTurnEnd};
}

// Follows the same three exits as the acting side. The wait for presenting needs no limit, counter
// or countdown mark, because it works from the events, the combo switch and the hand count.
TurnPhasePtr WaitForChooseTradeOrPresentCardPhase::PhaseEnd(TurnBindFunctions event, PlayerBase*,
                                                            const TurnArgumentList&) {
    switch (event) {
    case TurnBindFunctions::OnDirectTurnEnd:
        return nullptr;
    case TurnBindFunctions::OnChoosePresentCard:
        return std::make_shared<WaitForPresentCardPhase>(mCurrentProcessPlayer, mBaseGame);
    case TurnBindFunctions::OnChooseTradeCard:
        return std::make_shared<WaitForTradeCardPhase>(mCurrentProcessPlayer, mBaseGame);
    default:
        throw QVException("WaitForChooseTradeOrPresentCardPhase: Unexpected Reaction function!");
    }
}

} // namespace GameplayEngine

// The six turn classes and ten phase classes defined above are registered here, outside the
// namespace; the trade phases have their own lines beside their code.
REGISTER_PLAYER_TURN(ClassicStarterHideCardTurn)
REGISTER_PLAYER_TURN(ClassicWaitForStarterTurn)
REGISTER_PLAYER_TURN(ClassicNormalTurn)
REGISTER_PLAYER_TURN(ClassicWaitTurn)
REGISTER_PLAYER_TURN(ClassicCountdownTurn)
REGISTER_PLAYER_TURN(ClassicCountdownWaitTurn)
REGISTER_TURN_PHASE(StarterHideCardPhase)
REGISTER_TURN_PHASE(WaitForStarterHideCardPhase)
REGISTER_TURN_PHASE(DrawCardPhase)
REGISTER_TURN_PHASE(WaitForDrawCardPhase)
REGISTER_TURN_PHASE(ChooseTradeOrDrawCardPhase)
REGISTER_TURN_PHASE(WaitForChooseTradeOrDrawCardPhase)
REGISTER_TURN_PHASE(PresentCardPhase)
REGISTER_TURN_PHASE(WaitForPresentCardPhase)
REGISTER_TURN_PHASE(ChooseTradeOrPresentCardPhase)
REGISTER_TURN_PHASE(WaitForChooseTradeOrPresentCardPhase)
