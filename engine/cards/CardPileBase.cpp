/*
 * Carries out card moves between piles and the follow-up work they cause. OnCardMove only
 * describes a move by IDs in a CardPileMoveAction; the cards change piles when HandleAction
 * receives such an action and passes it to ProcessCardMove. That method moves the cards, lets
 * skills rewrite or react to the move, reports completion, refreshes VS states and finally runs
 * the callback armed on the source pile. CardPileUtil builds and checks moves, routes events to
 * the owner seat's turn and refreshes cards, while CardPileHooks supplies replaceable behaviour
 * such as the phase that runs post-enter skills.
 */
#include "engine/cards/CardPileBase.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions/CardActions.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/QueuedSkillBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

namespace {

std::mutex& HooksLock() {
    static std::mutex lock;
    return lock;
}

// Hands out the shared slot itself, so callers must hold HooksLock while they read or replace it.
std::shared_ptr<CardPileHooks>& InstalledHooks() {
    static std::shared_ptr<CardPileHooks> hooks = std::make_shared<CardPileHooks>();
    return hooks;
}

// The instance's owner seat, or null (an instance without a match manager has none).
PlayerBase* OwnerOf(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    return manager != nullptr ? manager->GetOwner() : nullptr;
}

// Returns a reference, so the case without a manager needs a list that outlives the call; the
// static empty one serves for that.
const std::vector<PlayerBase*>& PlayersOf(IGameplayInstance* instance) {
    static const std::vector<PlayerBase*> none;
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    return manager != nullptr ? manager->GetPlayerList() : none;
}

void LogInfo(IGameplayInstance* instance, const std::string& text) {
    if (GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr) {
        logger->Info(text);
    } else {
        QVLogger::Info(text);
    }
}

void LogDebug(IGameplayInstance* instance, const std::string& text) {
    if (GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr) {
        logger->Debug(text);
    } else {
        QVLogger::Debug(text);
    }
}

void LogError(IGameplayInstance* instance, const std::string& text) {
    if (GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr) {
        logger->Error(text);
    } else {
        QVLogger::Error(text);
    }
}

std::string CardListDebugText(const std::vector<Cards::ICard*>& cardList) {
    std::string text;
    for (const Cards::ICard* card : cardList) {
        text += (card != nullptr ? card->GetDebugStr() : std::string("null")) + ",";
    }
    return text;
}

} // namespace

// ---- CardPileHooks ----

std::shared_ptr<TurnPhaseBase>
CardPileHooks::CreateCardPostEnterSkillPhase(const CardMoveInfoList&, const std::vector<CardMoveSkillInfo>&,
                                             CardPileBase*, IGameplayInstance*) {
    return nullptr;
}

std::shared_ptr<TurnPhaseBase> CardPileHooks::CreateScenePileSettlementConfirmPhase(ScenePileBase*,
                                                                                    IGameplayInstance*) {
    return nullptr;
}

std::shared_ptr<TurnPhaseBase>
CardPileHooks::CreateWaitForScenePileSettlementConfirmPhase(ScenePileBase*, PlayerBase*, IGameplayInstance*) {
    return nullptr;
}

bool CardPileHooks::IsPresentCardPhase(const TurnPhaseBase* phase) {
    if (phase == nullptr) {
        return false;
    }
    const std::string name = TurnPhaseFullName(phase->GetClassName());
    return PhaseRegistry::DerivesFrom(name, TurnPhaseFullName("PresentCardPhase")) ||
           PhaseRegistry::DerivesFrom(name, TurnPhaseFullName("VSPresentCardPhase"));
}

void CardPileHooks::OnAddCardtoDiscardPile(IGameplayInstance*, Cards::CardBase*) {}

void CardPileHooks::OnSceneSettlementAllocRewards(IGameplayInstance*, ScenePileBase*, PlayerBase*, int) {}

void CardPileHooks::OnSceneSettlementCleanCards(IGameplayInstance*, const std::string&) {}

void CardPileHooks::ShowPileTip(CardPileBase* pile, const std::string& textKey, const QVArgList& args) {
    if (pile != nullptr) {
        pile->ShowTipMessage(textKey, args);
    }
}

// Returns a shared copy, so a caller can go on using these hooks after another thread has
// installed different ones.
std::shared_ptr<CardPileHooks> CardPileHooks::Get() {
    std::lock_guard<std::mutex> guard(HooksLock());
    return InstalledHooks();
}

// Null puts the default hooks back, so Get does not return null after it. The previous hooks are
// returned so that the caller can reinstall them later.
std::shared_ptr<CardPileHooks> CardPileHooks::Install(std::shared_ptr<CardPileHooks> hooks) {
    std::lock_guard<std::mutex> guard(HooksLock());
    std::shared_ptr<CardPileHooks> previous = InstalledHooks();
    InstalledHooks() = hooks != nullptr ? std::move(hooks) : std::make_shared<CardPileHooks>();
    return previous;
}

// ---- CardPileBase ----

CardPileBase::CardPileBase(const std::string& propertyID, IGameplayInstance* baseGame, bool isHidden)
    : ComponentBase(propertyID, baseGame), mIsHidden(isHidden) {}

CardPileBase::~CardPileBase() = default;

void CardPileBase::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (const auto* move = dynamic_cast<const Actions::CardPileMoveAction*>(action.get())) {
        ProcessCardMove(*move);
        return;
    }
    ComponentBase::HandleAction(action);
}

// A pile holds one callback at a time: arming a second before the next move completes replaces the
// first, which then does not run.
void CardPileBase::SetCardMoveEndCallBack(CardMoveEndCallBack callback) {
    mCardMoveEndCallback = std::move(callback);
}

std::string CardPileBase::GetID() const {
    return propertyID;
}

std::string CardPileBase::GetDisplayName() const {
    return propertyID;
}

std::string CardPileBase::GetDebugInfo() const {
    return propertyID;
}

void CardPileBase::OnCardMove(const CardMoveInfoList& cardMoveInfoList, bool needServerBroadcast) {
    CardPileUtil::FireCardMoveAction(this, cardMoveInfoList, needServerBroadcast, GetBaseGame());
}

void CardPileBase::OnOneCardMove(Cards::ICard* card, ICardPileBase* targetPile, bool needServerBroadcast) {
    OnCardMove(CardPileUtil::GenerateCardMoveInfoList({card}, targetPile), needServerBroadcast);
}

void CardPileBase::OnCardMoveFullyCompleted(const CardMoveInfoList&) {}

void CardPileBase::OnCardHoverStartInternal() {
    throw QVNotImplementedException("CardPileBase.OnCardHoverStartInternal is not implemented");
}

void CardPileBase::OnCardHoverEndInternal() {
    throw QVNotImplementedException("CardPileBase.OnCardHoverEndInternal is not implemented");
}

// Takes cards into this pile. The enter swap may return a different object for a card, so the
// history entry and the pile's own list use the returned object, not the one passed in. Cards for
// which the swap gives null are left out of both and of the returned list.
std::vector<Cards::ICard*> CardPileBase::EnterCards(const std::vector<Cards::ICard*>& cardList) {
    std::vector<Cards::ICard*> entered;
    entered.reserve(cardList.size());
    for (Cards::ICard* card : cardList) {
        Cards::ICard* enteredCard = Cards::CardUtil::ApplyEnterSwap(card, mIsHidden, GetBaseGame());
        if (enteredCard == nullptr) {
            continue;
        }
        // The history is updated before OnCardEnterImpl, so GetCardPile(0) of each card already
        // names this pile when the concrete pile takes the cards in.
        enteredCard->AddToNewPile(this);
        entered.push_back(enteredCard);
    }
    OnCardEnterImpl(entered);
    NeedsRenderUpdate();
    return entered;
}

// Runs a whole move on the source pile. The order of the steps is part of the contract: hold
// skills settle the final move before post-enter skills are looked up, and the skill phase is
// queued before completion is reported.
void CardPileBase::ProcessCardMove(const Actions::CardPileMoveAction& action) {
    IGameplayInstance* instance = GetBaseGame();
    KeyDictHandler* registry = GetKeyDictHandler();
    CardMoveInfoList currentMove;

    // 1. Entry by entry: the second entry leaves only after the first has entered.
    for (const Actions::PileMoveInfo& entry : action.mMoveCardDict) {
        // The target is resolved before any card leaves: a move entry whose pile this instance cannot
        // find would otherwise take its cards out of this pile and put them nowhere.
        CardPileBase* targetPile =
            registry != nullptr ? registry->GetComponent<CardPileBase>(entry.mTargetPile) : nullptr;
        QVException::ASSERT(targetPile != nullptr);
        if (targetPile == nullptr) {
            LogError(instance, QVString::Format(
                                   "Card move from {0}: the target pile {1} is not registered, its {2} "
                                   "cards stay where they are",
                                   {propertyID, entry.mTargetPile, static_cast<int>(entry.mCards.size())}));
            // Only this entry is dropped. The remaining entries and all later steps still run,
            // including the armed callback.
            continue;
        }

        // The action names cards by ID, and the leave swap turns each ID and its record into the
        // object that leaves. IDs that yield no object are skipped, so this list can be shorter
        // than the entry.
        std::vector<Cards::ICard*> leaving;
        leaving.reserve(entry.mCards.size());
        for (const Actions::CardRawInfo& raw : entry.mCards) {
            if (Cards::ICard* card =
                    Cards::CardUtil::ApplyLeaveSwap(raw.mCardID, raw.mCardInfo, propertyID, instance)) {
                leaving.push_back(card);
            }
        }
        OnCardLeaveImpl(leaving);
        NeedsRenderUpdate();

        // The source has already let go of the cards at this point, so no card is listed in both
        // piles while the target's enter code runs.
        targetPile->EnterCards(leaving);

        // Later steps see the objects the swaps produced.
        std::vector<Cards::ICard*> movedCards;
        // Looked up again by ID because EnterCards may have put new objects in place of the ones
        // in the leaving list.
        movedCards.reserve(entry.mCards.size());
        for (const Actions::CardRawInfo& raw : entry.mCards) {
            if (Cards::CardBase* card = Cards::CardUtil::GetCard(raw.mCardID, instance)) {
                movedCards.push_back(card);
            }
        }
        currentMove.emplace_back(std::move(movedCards), targetPile);
    }

    const bool isVSMatch = CardPileUtil::IsVSMatch(instance);

    // 2. The hold skills of every VS hand and board card may rewrite the move for all later steps.
    if (isVSMatch) {
        // The move is passed along a chain: each card's condition starts from the move as the
        // previous card left it. Player order and card order therefore decide which rewrite comes
        // last.
        for (PlayerBase* player : PlayersOf(instance)) {
            for (Cards::ICard* card : CardPileUtil::GetHandAndSceneCardList(player, instance)) {
                if (dynamic_cast<Cards::VSCardBase*>(card) == nullptr) {
                    continue;
                }
                Cards::CardPilePostEnterHoldSkillCondition condition(card, currentMove);
                Cards::CardUtil::CheckAndExcuteHoldSkill(instance, condition);
                currentMove = std::move(condition.mOutCardMoveInfoList);
            }
        }
    }

    // 3. The post-enter pile skills of the moved cards.
    std::vector<CardMoveSkillInfo> postEnterSkills;
    // Step 1 stores neither null piles nor null cards, so the null tests in this loop matter only
    // for a move that a hold skill rewrote.
    for (const CardMoveInfo& entry : currentMove) {
        if (entry.mTargetPile == nullptr) {
            continue;
        }
        for (Cards::ICard* card : entry.mCardList) {
            if (card == nullptr) {
                continue;
            }
            if (Cards::VSPostEnterPileSkill* skill =
                    card->GetVSPostEnterSceneSkill(this, entry.mTargetPile)) {
                postEnterSkills.emplace_back(card, this, entry.mTargetPile, skill);
            }
        }
    }

    // 4. Queued at the head of the owner seat's turn, before the completion events below arrive there.
    PlayerBase* owner = OwnerOf(instance);
    if (owner != nullptr && !postEnterSkills.empty()) {
        std::shared_ptr<TurnPhaseBase> phase =
            CardPileHooks::Get()->CreateCardPostEnterSkillPhase(currentMove, postEnterSkills, this, instance);
        if (phase != nullptr) {
            owner->QueueNewPhase(phase, true);
        } else {
            LogError(instance,
                     QVString::Format("Card move from {0}: no CardPostEnterSkillPhase could be made, {1} "
                                      "post-enter skills do not run",
                                      {propertyID, static_cast<int>(postEnterSkills.size())}));
        }
    }

    // 5. The source pile's own completion (turn events of the deck and the hand).
    OnCardMoveFullyCompleted(currentMove);

    // 6. The VS status update of every key pile.
    if (isVSMatch) {
        // Comes after the completion report and before the callback, so a continuation armed on
        // this pile sees card states that already match the new positions.
        CardPileUtil::UpdateCardAndPlayerStatus(instance);
    }

    // 7.
    for (const CardMoveInfo& entry : currentMove) {
        LogDebug(instance, QVString::Format(
                               "[{0}] are moved to {1}",
                               {CardListDebugText(entry.mCardList),
                                entry.mTargetPile != nullptr ? entry.mTargetPile->GetID() : std::string()}));
    }

    // 8. The callback is taken out before it runs, so that a callback that arms the next one on this pile
    // (a skill chaining two moves) keeps it.
    if (mCardMoveEndCallback) {
        CardMoveEndCallBack callback = std::move(mCardMoveEndCallback);
        // A moved-from std::function has an unspecified state, so the member is emptied
        // explicitly; otherwise the same callback might run again after the next move.
        mCardMoveEndCallback = CardMoveEndCallBack();
        callback.Invoke();
    }

    // 9.
    NeedsRenderUpdate();
}

// ---- CardPileUtil ----

void CardPileUtil::FireCardMoveAction(ICardPileBase* fromPile, const CardMoveInfoList& cardInfoList,
                                      bool needServerBroadcast, IGameplayInstance* gpInstance) {
    if (fromPile == nullptr) {
        throw QVException("Card move without a source pile");
    }
    std::vector<Actions::PileMoveInfo> moves;
    std::set<std::string> targetIDs;
    moves.reserve(cardInfoList.size());
    for (const CardMoveInfo& info : cardInfoList) {
        if (info.mTargetPile == nullptr) {
            throw QVException("Card move from " + fromPile->GetID() + ": an entry has no target pile");
        }
        const std::string targetID = info.mTargetPile->GetID();
        // Insertion fails when the ID is already in the set. Two entries for pile A with cards 1
        // and 2 are refused, while one entry for A with both cards passes.
        if (!targetIDs.insert(targetID).second) {
            throw QVException("Card move from " + fromPile->GetID() + " names the target pile " + targetID +
                              " in two entries; put all cards for one pile into one entry");
        }
        Actions::PileMoveInfo move;
        move.mTargetPile = targetID;
        for (Cards::ICard* card : info.mCardList) {
            if (card == nullptr) {
                throw QVException("Card move from " + fromPile->GetID() + " to " + targetID +
                                  " names no card");
            }
            // The ID and the record travel instead of the pointer, which lets ProcessCardMove find
            // or create its own object for the card.
            move.mCards.push_back(Actions::CardRawInfo{card->GetPropertyID(), card->GetCardBaseInfo()});
        }
        moves.push_back(std::move(move));
    }
    auto action = std::make_shared<Actions::CardPileMoveAction>(fromPile->GetID(), gpInstance);
    action->Init(std::move(moves));
    action->NeedClientDigest();
    if (needServerBroadcast) {
        action->NeedServerBroadcast();
    }
}

CardMoveInfoList CardPileUtil::GenerateCardMoveInfoList(const std::vector<Cards::ICard*>& cardList,
                                                        ICardPileBase* targetPile) {
    return CardMoveInfoList{CardMoveInfo(cardList, targetPile)};
}

// Sends removed cards to their owners' discard piles and has the owner seat's turn told when that
// is done. Without a target pile there is no move to wait for, so the report is made at once.
void CardPileUtil::HandleVSPileCardRemoveAction(
    const std::shared_ptr<Actions::VSPileCardRemoveAction>& action, bool needCardMoveBroadcast,
    IGameplayInstance* gameplayInstance) {
    if (action == nullptr) {
        throw QVException("HandleVSPileCardRemoveAction without an action");
    }
    ICardPileBase* pile = nullptr;
    if (action->HasTargetPile()) {
        KeyDictHandler* registry = gameplayInstance->GetKeyDictHandler();
        pile = registry != nullptr ? registry->GetComponent<CardPileBase>(action->mTargetPile) : nullptr;
        if (pile == nullptr) {
            throw QVException("HandleVSPileCardRemoveAction: the pile " + action->mTargetPile +
                              " is not registered");
        }
    }
    if (pile == nullptr) {
        LogInfo(gameplayInstance, "vsPileCardRemoveAction.mTargetPile is null, directly call the callback");
        CardDiscardEndCallback(gameplayInstance, CardMoveArgumentList{action});
        return;
    }
    // Armed before the move is started, so the callback is in place when the move completes. It
    // also stays armed when needCardMoveBroadcast is false: then the next move of this pile,
    // started elsewhere, triggers it.
    pile->SetCardMoveEndCallBack(CardMoveEndCallBack(&CardPileUtil::CardDiscardEndCallback, gameplayInstance,
                                                     CardMoveArgumentList{action}));
    if (!needCardMoveBroadcast) {
        return;
    }
    // The removed cards grouped by their owners' discard piles, groups in order of first appearance.
    CardMoveInfoList move;
    for (const std::string& cardID : action->mRemovedCardList) {
        Cards::CardBase* card = Cards::CardUtil::GetCard(cardID, gameplayInstance);
        PlayerBase* owner = card != nullptr ? card->GetCardOwner() : nullptr;
        if (owner == nullptr || owner->GetDiscardPile() == nullptr) {
            LogError(gameplayInstance, "HandleVSPileCardRemoveAction: card " + cardID +
                                           " has no owner with a discard pile, it is not removed");
            continue;
        }
        ICardPileBase* discardPile = owner->GetDiscardPile();
        // FireCardMoveAction refuses two entries with the same target, so cards are merged per
        // discard pile. If cards a and c belong to one seat and b to another, the order a, b, c
        // gives the entries [a, c] and [b].
        auto group = std::find_if(move.begin(), move.end(), [discardPile](const CardMoveInfo& info) {
            return info.mTargetPile == discardPile;
        });
        if (group == move.end()) {
            move.emplace_back(std::vector<Cards::ICard*>{card}, discardPile);
        } else {
            group->mCardList.push_back(card);
        }
    }
    // Called even when no card found a discard pile. ProcessCardMove runs the armed callback for a
    // move without entries too, so the turn need not wait for a card.
    pile->OnCardMove(move, true);
}

void CardPileUtil::CardDiscardEndCallback(IGameplayInstance* instance,
                                          const CardMoveArgumentList& arguments) {
    ReportToOwnerTurn(instance, TurnBindFunctions::OnSkillVSPileCardRemoveHandled, arguments);
}

// Events go to the owner seat's turn, whichever seat caused them. False means that the event was
// dropped and not kept for a later turn.
bool CardPileUtil::ReportToOwnerTurn(IGameplayInstance* instance, TurnBindFunctions event,
                                     const CardMoveArgumentList& arguments) {
    PlayerBase* owner = OwnerOf(instance);
    if (owner == nullptr || owner->GetCurrentTurn() == nullptr) {
        LogInfo(instance,
                "Pile event " + TurnBindFunctionsName(event) + " dropped: the owner seat has no turn");
        return false;
    }
    owner->TurnProcess(event, TurnArgumentList(arguments), true);
    return true;
}

// The test is whether the manager has a scene pile list at all; an empty list still counts as a VS
// match.
bool CardPileUtil::IsVSMatch(IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    return manager != nullptr && manager->GetScenePiles() != nullptr;
}

// Scene piles come first, then the hands in player order. UpdateCardAndPlayerStatus walks the
// piles in this order, so it also fixes the order in which hold skills run.
std::vector<CardPileBase*> CardPileUtil::GetKeyPiles(IGameplayInstance* instance) {
    std::vector<CardPileBase*> piles;
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    const std::vector<ScenePileBase*>* scenes = manager != nullptr ? manager->GetScenePiles() : nullptr;
    if (scenes == nullptr) {
        return piles;
    }
    for (ScenePileBase* scene : *scenes) {
        piles.push_back(scene);
    }
    for (PlayerBase* player : manager->GetPlayerList()) {
        if (HandCardPile* hand = player->GetHandCardPile()) {
            piles.push_back(hand);
        }
    }
    return piles;
}

// Works in two passes over the key piles: the first ends states bound to the status update, the
// second lets hold skills set them again. Decks and discard piles take no part.
void CardPileUtil::UpdateCardAndPlayerStatus(IGameplayInstance* instance) {
    if (!IsVSMatch(instance)) {
        return;
    }
    const std::vector<CardPileBase*> piles = GetKeyPiles(instance);
    const std::vector<PlayerBase*>& players = PlayersOf(instance);
    // Every pile resets before any hold skill runs, so a state bound to the status update (Hidden from a
    // protecting card) holds after a move exactly while its cause still holds.
    for (CardPileBase* pile : piles) {
        for (PlayerBase* player : players) {
            for (Cards::ICard* card : pile->GetPlayerCards(player)) {
                if (auto* vsCard = dynamic_cast<Cards::VSCardBase*>(card)) {
                    vsCard->ResetCardState(Cards::CardStateResetPoint::CardPileStatusUpdate);
                }
            }
        }
    }
    for (CardPileBase* pile : piles) {
        bool anyHoldSkill = false;
        for (PlayerBase* player : players) {
            // Called once per pile and player, ahead of the hold skills of that player's cards in
            // the pile: three scenes and two hands with two players give ten calls.
            player->UpdatePlayerStats();
            for (Cards::ICard* card : pile->GetPlayerCards(player)) {
                if (dynamic_cast<Cards::VSCardBase*>(card) == nullptr) {
                    continue;
                }
                Cards::CardPileHoldSkillCondition condition(card);
                // The call stands alone in the condition, so each VS card gets its check even
                // after an earlier one has set the flag.
                if (Cards::CardUtil::CheckAndExcuteHoldSkill(instance, condition)) {
                    anyHoldSkill = true;
                }
            }
        }
        if (anyHoldSkill) {
            pile->NeedsRenderUpdate();
        }
        LogDebug(instance,
                 QVString::Format("UpdateCardAndPlayerStatus {0} {1}", {pile->GetID(), anyHoldSkill}));
    }
}

// Lists the hand first and then the scenes in manager order, and returns its own vector, so a
// caller's loop is not disturbed when a skill changes a pile's list.
std::vector<Cards::ICard*> CardPileUtil::GetHandAndSceneCardList(PlayerBase* player,
                                                                 IGameplayInstance* instance) {
    std::vector<Cards::ICard*> cards;
    if (player == nullptr) {
        return cards;
    }
    if (HandCardPile* hand = player->GetHandCardPile()) {
        cards = hand->GetPlayerCards(player);
    }
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    const std::vector<ScenePileBase*>* scenes = manager != nullptr ? manager->GetScenePiles() : nullptr;
    if (scenes != nullptr) {
        for (ScenePileBase* scene : *scenes) {
            // Read from the scene's data directly: a scene where the seat has no cards yet is normal here
            // and not worth GetPlayerCards' info line.
            if (const ScenePileSinglePlayerData* data =
                    scene->GetScenePileCommonData().FindPlayerData(player)) {
                cards.insert(cards.end(), data->mCardList.begin(), data->mCardList.end());
            }
        }
    }
    return cards;
}

} // namespace GameplayEngine
