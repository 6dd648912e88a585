#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/TurnBindFunctions.h"
#include "engine/cards/CardMoveInfo.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

class PlayerBase;
class ScenePileBase;
class TurnPhaseBase;

namespace Actions {
class CardPileMoveAction;
class VSPileCardRemoveAction;
} // namespace Actions

namespace Cards {
class CardBase;
}

class CardPileBase;

// The parts of a card move that belong to the layers above the piles: the phases a move queues (the
// post-enter skill phase, the scene settlement confirmation), the test whether the owner seat is
// presenting, and the tips a pile raises. Those classes sit above the cards, so the piles reach them
// through these hooks, which the layer owning them installs once at start-up, as the action layer's
// object hooks are installed.
//
// The plain hooks make no phase (the move logs that its phases could not be made), tell a present-card
// phase through the phase registry, name a player by its ID, and hand the tips that have no operation of
// their own to the pile's tip collection; the others they drop. Tests install recording hooks.
//
// Installing and reading the hooks is guarded, so any thread may do either.
class CardPileHooks {
public:
    virtual ~CardPileHooks() = default;

    // The phase that starts a move's post-enter pile skills on the owner seat; null when none can be
    // made.
    virtual std::shared_ptr<TurnPhaseBase>
    CreateCardPostEnterSkillPhase(const CardMoveInfoList& cardMoveInfoList,
                                  const std::vector<CardMoveSkillInfo>& skills, CardPileBase* fromPile,
                                  IGameplayInstance* instance);
    // The settlement confirmation of the seat whose turn is active, and the wait for the acting seat's
    // confirmation on the others; null when none can be made.
    virtual std::shared_ptr<TurnPhaseBase> CreateScenePileSettlementConfirmPhase(ScenePileBase* pile,
                                                                                 IGameplayInstance* instance);
    virtual std::shared_ptr<TurnPhaseBase>
    CreateWaitForScenePileSettlementConfirmPhase(ScenePileBase* pile, PlayerBase* processPlayer,
                                                 IGameplayInstance* instance);

    // Whether the phase is a present-card phase of either rule set (cards entering the owner's hand then
    // get their present status at once). The plain hooks ask the phase registry whether the phase's class
    // derives from PresentCardPhase or VSPresentCardPhase.
    virtual bool IsPresentCardPhase(const TurnPhaseBase* phase);

    // A card arrived in a discard pile; the tip names the pile it came from.
    virtual void OnAddCardtoDiscardPile(IGameplayInstance* instance, Cards::CardBase* card);
    // A settlement reward went to a player.
    virtual void OnSceneSettlementAllocRewards(IGameplayInstance* instance, ScenePileBase* pile,
                                               PlayerBase* player, int reward);
    // A settled scene sends its cards to the discard piles.
    virtual void OnSceneSettlementCleanCards(IGameplayInstance* instance,
                                             const std::string& sceneDisplayName);
    // Any other tip a pile raises; the plain hooks hand it to the pile's tip collection.
    virtual void ShowPileTip(CardPileBase* pile, const std::string& textKey, const QVArgList& args);

    // The installed hooks; never null.
    static std::shared_ptr<CardPileHooks> Get();
    // Installs hooks (null puts the plain ones back) and returns the previous ones.
    static std::shared_ptr<CardPileHooks> Install(std::shared_ptr<CardPileHooks> hooks);
};

// The base of every client pile. A move is requested on its source pile (OnCardMove), travels as one
// CardPileMoveAction, and runs through the move pipeline when the source pile digests that action:
//
//   1. entry by entry: the cards leave (with the face-down swaps), enter the target pile (with the
//      swaps that pile needs), and the entry is rebuilt from the objects now registered; an entry whose
//      target pile this instance does not know is reported and skipped before any of its cards leave;
//   2. VS: the hold skills of every hand and board card may rewrite the move;
//   3. the post-enter pile skills of the moved cards are collected;
//   4. they are queued as one phase at the head of the owner seat's turn;
//   5. the source pile reports the completed move (the deck and the hand raise turn events);
//   6. VS: the state reset and hold skills of every key pile, and every player's statistics;
//   7. the move is logged;
//   8. the pile's one-shot move-end callback runs; it is taken off the pile before it runs, so a
//      callback that arms the next one (a skill chaining two moves) keeps it;
//   9. the source pile is marked for a render update.
//
// Every instance of a match runs the same pipeline for the same move, so their piles stay in step;
// hidden cards differ between instances only in which objects are face-down placeholders.
//
// Threads. A move may be requested from any thread that may queue actions; the pipeline runs on the
// instance's engine thread only, one action at a time. Any other thread that reads a pile (the render
// pass, a computer-support thread) holds the instance's engine-state mutex while it reads, which the
// engine thread holds for each frame's digestion, so a reader never sees half a move.
class CardPileBase : public ComponentBase, public ICardPileBase {
public:
    // Registers the pile under the property ID.
    CardPileBase(const std::string& propertyID, IGameplayInstance* baseGame, bool isHidden);
    ~CardPileBase() override;

    // A CardPileMoveAction runs the move pipeline; anything else goes to the component base.
    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;
    bool Update() override { return false; }

    // Stores the continuation for the next completed move; a later call replaces one that has not run.
    void SetCardMoveEndCallBack(CardMoveEndCallBack callback) override;
    std::string GetID() const override;
    virtual std::string GetDisplayName() const;
    virtual std::string GetDebugInfo() const;
    std::vector<Cards::ICard*> GetPlayerCards(IPlayerBase* player) override = 0;
    virtual void UpdatePileInfo() = 0;
    // The pile's own part of a move, with the card objects after the swaps.
    virtual void OnCardEnterImpl(const std::vector<Cards::ICard*>& cardList) = 0;
    virtual void OnCardLeaveImpl(const std::vector<Cards::ICard*>& cardList) = 0;
    virtual void OnCardHoverStartImpl() = 0;
    virtual void OnCardHoverEndImpl() = 0;
    bool HasCard(Cards::ICard* card) override = 0;

    // Queues the move action for this instance and, with needServerBroadcast, for the other seats. A move
    // that names one target pile in two entries is refused with a QVException: the action keeps one
    // entry per pile, so the cards of one of the entries would silently stay behind.
    void OnCardMove(const CardMoveInfoList& cardMoveInfoList, bool needServerBroadcast) override;
    void OnOneCardMove(Cards::ICard* card, ICardPileBase* targetPile, bool needServerBroadcast) override;
    // Step 5 of the pipeline, with the move as the hold skills left it; nothing by default.
    virtual void OnCardMoveFullyCompleted(const CardMoveInfoList& cardMoveInfoList);

    // The hover hooks are never called by the engine: the public pair does nothing and the internal pair
    // raises QVNotImplementedException.
    void OnCardHoverStart() {}
    void OnCardHoverEnd() {}
    void OnCardHoverStartInternal();
    void OnCardHoverEndInternal();

    bool IsHidden() const { return mIsHidden; }
    bool HasCardMoveEndCallBack() const { return static_cast<bool>(mCardMoveEndCallback); }

protected:
    // Runs steps 1 to 9 above for a digested move action.
    void ProcessCardMove(const Actions::CardPileMoveAction& action);

    // The enter step of a target pile for one entry: the swap each card needs for this pile, the pile in
    // each card's history, then OnCardEnterImpl and a render mark. Returns the entering objects.
    std::vector<Cards::ICard*> EnterCards(const std::vector<Cards::ICard*>& cardList);

    const bool mIsHidden;
    CardMoveEndCallBack mCardMoveEndCallback;
};

// Static helpers of card moves.
class CardPileUtil {
public:
    // OnCardMove for any pile: the action targets fromPile->GetID(). Refuses a move that names a target
    // pile twice (QVException), and a move entry without a target pile.
    static void FireCardMoveAction(ICardPileBase* fromPile, const CardMoveInfoList& cardInfoList,
                                   bool needServerBroadcast, IGameplayInstance* gpInstance);
    // A move of one entry.
    static CardMoveInfoList GenerateCardMoveInfoList(const std::vector<Cards::ICard*>& cardList,
                                                     ICardPileBase* targetPile);

    // The removal of cards from a scene pile by a VS skill: arms the named pile's move-end callback (or
    // runs the end step at once when no pile is named) and, with needCardMoveBroadcast, moves the
    // removed cards to their owners' discard piles.
    static void HandleVSPileCardRemoveAction(const std::shared_ptr<Actions::VSPileCardRemoveAction>& action,
                                             bool needCardMoveBroadcast, IGameplayInstance* gameplayInstance);
    // The end step of such a removal: the owner seat's turn hears OnSkillVSPileCardRemoveHandled with the
    // action as its argument.
    static void CardDiscardEndCallback(IGameplayInstance* instance, const CardMoveArgumentList& arguments);

    // Reports a pile's event to the instance's owner seat (TurnProcess with activate). Without an owner
    // seat, or while it has no current turn, there is no phase that could wait for the event and the
    // owner set would refuse it when the report is digested, so the event is dropped with an info line.
    // Returns whether it was reported.
    static bool ReportToOwnerTurn(IGameplayInstance* instance, TurnBindFunctions event,
                                  const CardMoveArgumentList& arguments = {});

    // Whether the instance runs a VS match (its match manager has scene piles).
    static bool IsVSMatch(IGameplayInstance* instance);
    // Every scene pile in board order, then every player's hand pile in player order; empty outside VS.
    static std::vector<CardPileBase*> GetKeyPiles(IGameplayInstance* instance);
    // The VS status update after a move (step 6): every key pile resets its VS cards' states bound to
    // CardPileStatusUpdate, then every key pile runs every player's statistics and the pile hold skills
    // of its VS cards. Nothing outside VS.
    static void UpdateCardAndPlayerStatus(IGameplayInstance* instance);
    // A seat's cards in its hand pile, then on each scene pile in board order.
    static std::vector<Cards::ICard*> GetHandAndSceneCardList(PlayerBase* player,
                                                              IGameplayInstance* instance);
};

} // namespace GameplayEngine
