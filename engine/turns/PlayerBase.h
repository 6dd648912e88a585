#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/QVDictionary.h"
#include "engine/turns/ConnectionStatus.h"
#include "engine/turns/IPlayerBase.h"

namespace GameplayEngine {

class CardDeckPile;
class CountdownTimer;
class DiscardPile;
class HandCardPile;
class HP;
class ICardPileBase;
class OwnerPlayerSet;
class PlayerTurnBase;
class ResultSetProperty;
class TurnPhaseBase;

namespace Cards {
class CardBase;
class ICard;
} // namespace Cards

namespace Actions {
class AddCardAction;
class ReconnectAction;
} // namespace Actions

// One seat of a match. Every instance holds one player component per seat, registered under the player
// ID; exactly one of them, the owner seat, is the instance's local player and holds an OwnerPlayerSet
// with the current turn and the owner's buttons. The Classic and VS players derive from this class.
//
// A seat owns its card dictionary, its countdown timer, its three piles (discard, hand, deck), its HP
// component (made by the subclass) and, on the owner seat, the owner set; they live exactly as long as the
// seat.
//
// Operations that take an initiative flag only build the matching action and queue it when the flag is
// set; the same operation runs without the flag when the action is digested, on every client of the
// match in the same order, and applies the change.
//
// Threads. Seats change on the engine thread while actions are digested. The flags the screen reads
// (targetable, targeted, connection status, card selection) are atomic; the connection status is also
// written by UI commands and by computer-support threads. Anything else another thread reads it reads
// under the instance's engine-state mutex.
class PlayerBase : public ComponentBase, public IPlayerBase {
public:
    // Card index to card: the cards the seat holds in a Classic match (a VS seat keeps its hand in its
    // hand pile and this dictionary stays empty).
    using CardDictionary = QVDictionary<int, Cards::CardBase*>;
    using CardList = std::vector<Cards::CardBase*>;
    using CardMap = std::map<int, Cards::CardBase*>;
    using PhasePtr = std::shared_ptr<TurnPhaseBase>;
    using TurnPtr = std::shared_ptr<PlayerTurnBase>;

    // Seat position before the seats are linked.
    static constexpr int32_t INVALID_SEAT_POSITION = -1;

    // In this order: seat position -1; registration under the ID; the card dictionary (ID + "_CardDict");
    // the index; card selection off; the countdown timer ("Timer_Player_" + ID); the starter flag and the
    // AI property; the discard pile, the hand pile (hidden unless this is the owner seat) and the deck pile
    // with the given size. The subclass then makes the owner set (owner seat) and the HP component.
    //
    // Player IDs are decimal texts that fit 32 bits (the set-up sends them as JSON integers); any other ID
    // is refused with a QVException before anything is registered.
    PlayerBase(const std::string& id, IGameplayInstance* instance, int32_t playerIndex, bool isOwner,
               bool isStarter, int32_t deckSize, const PlayerAIProperty& aiProperty);
    ~PlayerBase() override;

    // Whether the text is a valid player ID: a decimal number that fits 32 signed bits, written as
    // std::to_string writes it (no sign for positives, no leading zeros).
    static bool IsValidPlayerID(const std::string& id);

    // ---- IPlayerBase ----

    // "{0}, HP {1}, Remaining {2}, {3}": the ID, the HP value, the remaining-card count of the seat's
    // statistics, and "HandCard {0}:" (hand count) with "[" + card debug text + "]," per visible hand card.
    std::string GetDebugStr() override;
    std::string GetID() const override { return propertyID; }
    bool IsOwner() const override { return mOwnerPlayerSet != nullptr; }

    // ---- component ----

    // The player actions that target a seat (see the .cpp for the table); the rest goes to the base.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    // A seat has no per-frame work.
    bool Update() override { return false; }
    // After the base checks: "mCardDict" (card indexes that must all be hand cards) and "mResultHP".
    void ValidateAttributes(const nlohmann::ordered_json& attributes) override;

    // ---- seats ----

    // Links the seats of a match, given in seat order (the match manager sorts them by player index):
    // previous, next and (with four seats) the opposite seat as ally; then the seat positions as seen
    // from the owner seat; then the ALLYPLAYER setting, which may replace the owner seat's ally.
    static void SetPlayerOrderFromList(const std::vector<PlayerBase*>& players, IGameplayInstance* instance);
    void SetPlayerOrder(PlayerBase* previous, PlayerBase* next, PlayerBase* ally);
    PlayerBase* NextPlayer() const { return mNextPlayer; }
    PlayerBase* PreviousPlayer() const { return mPreviousPlayer; }
    PlayerBase* GetAllyPlayer() const { return mAllyPlayer; }
    int32_t GetSeatPosition() const { return mSeatPostion; }
    const PlayerAIProperty& GetPlayerAIProperty() const { return mPlayerAIProperty; }
    // The deck pile's card count.
    int GetDeckCardCount() const;

    // From the next seat around to this one, every seat that is not the ally and is targetable.
    std::vector<PlayerBase*> GetAllTargetableOpponents() const;
    // Computer support's choice of a skill target: the targetable opponent (not the ally) with the least
    // HP, the first in seat order on a tie; else the ally. Raises QVException "No targetable player when
    // GetSkillTargetPlayer is called!" when the chosen seat is not targetable.
    PlayerBase* GetSkillTargetPlayer() const;
    // Sets the targetable flag (render update on change) and the exclusive flag.
    void SetPlayerTargetable(bool targetable, bool exclusive);
    bool IsTargetable() const { return mTargetable.load(); }
    bool IsTargeted() const { return mIsTargeted.load(); }
    bool IsExclusiveTargetable() const { return mIsExclusiveTargetable.load(); }
    // The seat this seat has targeted as a source, or null.
    PlayerBase* GetTargetedPlayer() const { return mTargetedPlayer; }
    // With initiative, and the seat targetable or this an untargeting: a PlayerTargeted action is queued
    // for sending and digestion. Otherwise (or when it is digested) the targeting is applied here.
    virtual void OnTargeted(bool targeted, PlayerBase* sourcePlayer, bool initiative);

    // ---- cards ----

    virtual int GetHandCardCount() = 0;
    virtual CardList GetHandCardList() = 0;
    virtual CardMap GetHandCardDict() = 0;
    // The i-th card (from 0) in the hand pile's card order; the assertion "Cannot get card by
    // cardCountIndex {0}" and null when there are fewer cards.
    Cards::CardBase* GetHandCardByIndex(int index);
    // The hand cards sorted by card index, ascending.
    CardList GetSortedCardList();
    // The hand card with the least card score, the lowest index on a tie; the hidden placeholder card and,
    // unless ignoreDiscardable, the cards that are not discardable are skipped. Null when none qualifies.
    Cards::CardBase* GetCharacterCardWithLeastScore(bool ignoreDiscardable);
    // This seat's cards in the given piles, pile by pile.
    std::vector<Cards::ICard*> GetPileCardList(const std::vector<ICardPileBase*>& piles);
    // Exactly `count` cards of the card dictionary have that class name (so a count of 0 is true when the
    // seat holds none).
    bool HasCard(const std::string& className, int count);
    // Adds the card to the card dictionary under its card index.
    void AddOneCard(Cards::CardBase* card);
    // Takes the card out of the card dictionary; with a new owner the card goes to it. On the owner seat
    // the card also moves out of the hand pile (into the new owner's hand pile or this seat's discard
    // pile), sent to the other seats, and the match manager is asked for an immediate update.
    void RemoveCardFromHand(Cards::CardBase* card, PlayerBase* newOwner);
    // Logs the discard and checks that the card has left the card dictionary.
    void DiscardCard(Cards::CardBase* card);
    void SetCardDiscardable(bool discardable, bool hidden);
    void SetCardSelectable(bool selectable);
    bool IsCardSelectEnabled() const { return mCardSelectEnabled.load(); }
    // Unselects every selected card of the card dictionary.
    void UnselectHandcards(bool initiative);
    // The hand pile's present status update; the Classic player replaces it.
    virtual void UpdateCardPresentStatus(bool discardable);
    // The card indexes of the card dictionary, each followed by ",".
    std::string ToCardListStr();
    // Called by a card when its discard is digested.
    virtual void OnOneCardDiscarded(Cards::CardBase* card, bool internalOnly) = 0;
    // Moves one card of this seat to another seat (trade, rob, return).
    virtual void MoveOneCard(bool initiative, const std::string& cardID, PlayerBase* targetPlayer) = 0;

    // ---- turn and control ----

    // Card selection and the highlight on (enter) or off (leave); render update.
    virtual void OnPlayerEnterControlAction();
    virtual void OnPlayerLeaveControlAction();
    // With initiative (only on the seat's own client): the turn counter rises, the mode's extra set-up
    // runs, and a PlayerTurnStartAction is queued for digestion and sending. Without (digested): the seat
    // enters control and OnPlayerTurnStart starts the owner seat's next turn.
    virtual void OnPlayerTurnStartAction(bool initiative);
    // With initiative: a PlayerTurnEndAction is queued for digestion and sending. Without: the seat leaves
    // control, and the owner seat starts its turn when it is this seat's next seat and this seat is not the
    // countdown's very last player.
    virtual void OnPlayerTurnEndAction(bool initiative);
    // A PlayerDrawCardAction for this seat, sent to the server only; it answers with the cards.
    virtual void OnPlayerDrawCardAction(int count);
    // Adds (or replaces) the action's cards in the card dictionary and reports OnAddCardAction.
    virtual void OnAddCardAction(const std::shared_ptr<Actions::AddCardAction>& action);
    // With initiative: a PlayerDirectTurnEndAction is queued for sending and digestion. Without: reports
    // OnDirectTurnEnd.
    virtual void OnPlayerDirectTurnEnd(bool initiative);
    // The rule set's reaction to this seat's digested turn start (starts the owner's next turn).
    virtual void OnPlayerTurnStart() = 0;
    // The owner's turn counter + 1 (the assertion "mOwnerPlayerSet should not be null!" elsewhere), then
    // StartYourTurnPreSetupExtra.
    void StartYourTurnPreSetup();
    virtual void StartYourTurnPreSetupExtra() = 0;

    // An event report. With activate: a PlayerTurnProcessAction for this seat, queued for digestion in
    // this instance only (digested in a later pass). Without (the action is digested): the owner set's
    // TurnProcess; on a seat that is not the owner seat that is the owner-only QVException.
    void TurnProcess(TurnBindFunctions event, const TurnArgumentList& arguments, bool activate);
    // The same without arguments ("none").
    void TurnProcess(TurnBindFunctions event, std::nullptr_t, bool activate);

    // ---- owner-only operations: on a seat without an owner set each raises its QVException ----

    void TurnAISupport();
    void InsertNewPhase(PhasePtr phase, bool continuePrevPhaseAfterwards);
    void QueueNewPhase(PhasePtr phase, bool addToHead);
    void StartNewTurn(TurnPtr turn);
    TurnPtr GetCurrentTurn();
    // The current turn's current phase; null without a turn or node.
    PhasePtr GetCurrentPhase();
    // The current turn's history list; null without a turn.
    const std::vector<PhasePtr>* GetCurrentTurnPhaseHistory();
    // Whether the current phase is of exactly that class (by simple class name; with no current phase,
    // true only for the empty name). False while reconnecting.
    bool IsCurrentPhase(const std::string& phaseClassName);
    template <class Phase>
    bool IsCurrentPhase() {
        return IsCurrentPhaseType(typeid(Phase));
    }
    // Whether the current turn is of exactly that class. False while reconnecting.
    bool IsCurrentTurn(const std::string& turnClassName);
    template <class Turn>
    bool IsCurrentTurn() {
        return IsCurrentTurnType(typeid(Turn));
    }
    // True when there is no current turn or it is not a wait turn.
    bool IsInActiveTurn();
    virtual void ShowTurnEndButton(bool show);
    virtual void ActivateTradeButton(bool activate);
    virtual void ActivateReturnCardButton(bool activate, PlayerBase* targetedPlayer);
    virtual void ActivatePresentCardButton(bool activate);

    // ---- result, status and queries ----

    // Called by the match manager for every seat at the end of the match.
    virtual void ShowResult() = 0;
    // On the owner seat its current turn's class name; on another seat the class that mirrors the owner
    // seat's current turn (normal <-> wait, countdown <-> countdown wait, of either rule set). Empty, with
    // an assertion, for any other turn.
    std::string GetCurrentTurnType();
    // By the connection status: Connected, AISupport and AITimeoutSupport may use skills.
    bool IsEligibleToUseSkill() const;

    ConnectionStatus GetConnectionStatus() const { return mConnectionStatus.load(); }
    // A different value is stored and marks a render update. Safe from any thread.
    void SetConnectionStatus(ConnectionStatus status);

    // Null before the result.
    ResultSetProperty* GetResultSet() const { return mResultSet.get(); }
    const std::shared_ptr<ResultSetProperty>& GetResultSetPtr() const { return mResultSet; }
    // A different result set is stored; when it marks a winner a tip names the winner (the owner seat, its
    // ally, or another seat). Render update.
    void SetResultSet(std::shared_ptr<ResultSetProperty> resultSet);

    // Reconnecting (owner seat): the flag is set and a tip shown; when the action names an active turn
    // class as its current turn, the owner seat starts its turn again.
    virtual void EnterReconnecting(const std::shared_ptr<Actions::ReconnectAction>& action);
    // Clears the flag (owner seat only) and shows the tip; called when the owner seat's next turn starts.
    virtual void ExitReconnecting();
    bool IsReconnecting() const;

    // The player record: "AIProperty", "isStarter", "playerIndex", "playerID", "StartHandCount" in this
    // order, with the values of the moment; the Classic and VS players add their keys ("startHP", ...) and
    // the Classic player replaces "StartHandCount" in place.
    virtual nlohmann::ordered_json ToJsonData();

    // ---- parts ----

    OwnerPlayerSet* GetOwnerPlayerSet() const { return mOwnerPlayerSet; }
    CountdownTimer* GetTimer() const { return mTimer; }
    HP* GetPlayerHP() const { return mPlayerHP; }
    CardDictionary* GetCardDict() const { return mCardDict; }
    HandCardPile* GetHandCardPile() const { return mHandCardPile; }
    CardDeckPile* GetCardDeckPile() const { return mCardDeckPile; }
    DiscardPile* GetDiscardPile() const { return mDiscardPile; }
    int32_t GetPlayerIndex() const { return mPlayerIndex; }
    bool GetIsStarter() const { return mIsStarter; }

protected:
    // The match set-up's values and the seat's parts; others read them through the getters above. The
    // pointers are set by the constructors and never change; the objects belong to the seat.
    const bool mIsStarter;
    const int32_t mPlayerIndex;
    const PlayerAIProperty mPlayerAIProperty;
    CardDictionary* mCardDict = nullptr;
    CountdownTimer* mTimer = nullptr;
    DiscardPile* mDiscardPile = nullptr;
    HandCardPile* mHandCardPile = nullptr;
    CardDeckPile* mCardDeckPile = nullptr;
    HP* mPlayerHP = nullptr;
    OwnerPlayerSet* mOwnerPlayerSet = nullptr;
    // Set when the seats are linked.
    int32_t mSeatPostion = INVALID_SEAT_POSITION;
    PlayerBase* mNextPlayer = nullptr;
    PlayerBase* mPreviousPlayer = nullptr;
    PlayerBase* mAllyPlayer = nullptr;

    // The subclass's parts: the owner set of the owner seat, and the HP component.
    void SetOwnerPlayerSet(std::unique_ptr<OwnerPlayerSet> ownerPlayerSet);
    HP* CreatePlayerHP(const std::string& id, int startValue);

    // The owner set, or the owner-only QVException "mOwnerPlayerSet is null, make sure only call " + what.
    OwnerPlayerSet& RequireOwnerPlayerSet(const char* what) const;

    bool IsCurrentPhaseType(const std::type_info& phaseClass);
    bool IsCurrentTurnType(const std::type_info& turnClass);

    // The debug text of the seat's hand for GetDebugStr.
    std::string HandCardDebugText();

    std::atomic<bool> mCardSelectEnabled{false};
    std::atomic<bool> mIsExclusiveTargetable{false};
    std::atomic<bool> mTargetable{false};
    std::atomic<bool> mIsTargeted{false};
    // A seat the match sets up is present until a connection change says otherwise. Starting without a
    // status would keep every other seat from using skills on this client (a status that may not use
    // them), so a skill presented there would never start its watching side here and the match would
    // wait for ever for this client's part in it.
    std::atomic<ConnectionStatus> mConnectionStatus{ConnectionStatus::Connected};
    PlayerBase* mTargetedPlayer = nullptr;
    std::shared_ptr<ResultSetProperty> mResultSet;

private:
    // A seat's ID is checked before the component base registers it.
    static const std::string& CheckedPlayerID(const std::string& id);

    void OnTargetedApply(bool targeted, PlayerBase* sourcePlayer);
    void OnPlayerTurnEnd();

    // The owners of the parts named above. Declared after them, so they are destroyed first, each leaving
    // the registry as it goes.
    std::unique_ptr<CardDictionary> mCardDictOwned;
    std::unique_ptr<CountdownTimer> mTimerOwned;
    std::unique_ptr<DiscardPile> mDiscardPileOwned;
    std::unique_ptr<HandCardPile> mHandCardPileOwned;
    std::unique_ptr<CardDeckPile> mCardDeckPileOwned;
    std::unique_ptr<HP> mPlayerHPOwned;
    std::unique_ptr<OwnerPlayerSet> mOwnerPlayerSetOwned;
};

} // namespace GameplayEngine
