/*
 * Applies what the players chose with six card skills, and reports the result back to the turn. A
 * turn phase makes the choice and an action carries it to the skill's HandleAction, which looks up
 * the named players, cards and piles on this client. It then starts a card move, changes an owner
 * or records the use, and an event to the owner seat's turn lets the phases go on. That event must
 * also go out when nothing moves, because phases wait for it. Where cards move, one client starts
 * the move while the others only follow, so the choice of that client must stay exclusive.
 */
#include "engine/cards/vs/VSActivateSkills.h"

#include <algorithm>
#include <vector>

#include "engine/actions/ClassicSkillActions.h"
#include "engine/actions/VSAuditResultAction.h"
#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/CardUtil.h"
#include "engine/cards/DiscardPile.h"
#include "engine/cards/HandCardPile.h"
#include "engine/cards/ICard.h"
#include "engine/cards/ICardPileBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/cards/SkillUtil.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVString.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/RobPhases.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/ClassicSkillDialogs.h"
#include "engine/turns/controls/DialogBase.h"

namespace GameplayEngine::Cards {

namespace {

using Support = VSSkillSupport;

// Gives null both for a null card and for an ICard that is not a CardBase, so callers must test
// the result before they use it.
CardBase* AsCard(ICard* card) {
    return dynamic_cast<CardBase*>(card);
}

// Binds the new dialog to the skill and to the skill's game. The caller owns it, and the skills
// here keep it in a member for their whole life.
std::unique_ptr<DialogBase> MakeDialog(SkillBase& skill, const char* dialogClass, const std::string& dialogID,
                                       const std::string& option = std::string()) {
    return VSSkillDialogFactory::Create(dialogClass, dialogID, skill, skill.GetBaseGame(), option);
}

// Strips blanks, tabs and line ends from both ends and leaves inner ones alone. For " a b " first
// is 1 and last is 3, so three characters from index 1 remain: "a b".
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text made only of whitespace has no first character to keep. Without this exit, substr would
    // be asked to start at npos and would throw std::out_of_range.
    if (first == std::string::npos) {
        return std::string();
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Turns attribute text into a member of the given table, trying the name first and the number
// second. Names must match exactly, including case, once the outer whitespace is gone. The key
// serves only to make the error text readable.
template <class Enum>
Enum ParseEnum(const std::string& value, const std::vector<std::pair<const char*, Enum>>& members,
               const char* key) {
    const std::string text = Trim(value);
    for (const auto& [name, member] : members) {
        if (text == name) {
            return member;
        }
    }
    // The number is compared with the listed members instead of being cast to the enum, so a value
    // outside the table can't slip through. With the TargetPile table "2" gives OppoHand, while
    // the same "2" for TargetMaxHPType, whose table stops at 1, ends in the exception.
    if (std::optional<int> number = SkillUtil::ParseAttributeInt(text)) {
        for (const auto& [name, member] : members) {
            if (static_cast<int>(member) == *number) {
                return member;
            }
        }
    }
    throw QVException(std::string("VSPileCardRemoveASkill: the ") + key + " value \"" + value +
                      "\" names no member");
}

} // namespace

// ---- VSAuditSkill ----

VSAuditSkill::VSAuditSkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {
    // The two dialogs need different IDs, so each has its own suffix: a propertyID of "S1" gives
    // "S1_VSAuditDialog" and "S1_DiscardCardButtonSet".
    mVSAuditDialog = MakeDialog(*this, "VSAuditDialog", propertyID + DIALOG_SUFFIX);
    mVSAudiDiscardCardButtonSet =
        MakeDialog(*this, "VSAuditDiscardCardButtonSet", propertyID + BUTTON_SET_SUFFIX);
}

// Defined here and not in the header, because destroying the unique_ptr members needs the full
// DialogBase type, which the header only declares. The other skills that own a dialog follow the
// same pattern.
VSAuditSkill::~VSAuditSkill() = default;

// Runs one use through three actions: the process action opens mVSAuditSkillInfo, the result
// action reads it, and the end action closes it. Each branch returns, so these three never reach
// the component base, unlike in the other skills, which call the base first.
void VSAuditSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* process = dynamic_cast<Actions::VSAuditProcessAction*>(action.get())) {
        Support::LogInfo(*this, "Handle VSAuditProcessAction");
        auto info = std::make_shared<VSAuditSkillInfo>();
        info->mVSAuditSkill = this;
        info->mTargetCardCategory = process->mTargetCardCat;
        // The action carries player IDs, which are turned into this client's own player objects
        // once and then shared through the info.
        info->mSourcePlayer = Support::FindPlayer(*this, process->mSourcePlayerID);
        info->mTargetPlayer = Support::FindPlayer(*this, process->mTargetPlayerID);
        // The info is stored before the event goes out, so a phase that reacts at once already
        // finds it through GetVSAuditSkillInfo. A new process action replaces the info of an
        // earlier use.
        mVSAuditSkillInfo = info;
        // The same action means different things on each client. If A audits B, B's client hears
        // OnSkillVSAuditTargeted and has to answer, while A's client hears
        // OnSkillVSAuditProcessed.
        const TurnBindFunctions event = Support::IsOwnerSeat(*this, info->mTargetPlayer)
                                            ? TurnBindFunctions::OnSkillVSAuditTargeted
                                            : TurnBindFunctions::OnSkillVSAuditProcessed;
        Support::DeliverToOwnerTurn(*this, event, TurnArgumentList{info});
        return;
    }
    if (auto* result = dynamic_cast<Actions::VSAuditResultAction*>(action.get())) {
        Support::LogInfo(*this, "Handle VSAuditResultAction");
        using ResultType = Actions::VSAuditResultAction::ResultType;
        // Category and target are copied out up front because the end action clears
        // mVSAuditSkillInfo, and the tip further down must not depend on whether the use is still
        // open. MaxCatCount stands in when no use is under way.
        const CategoryName category =
            mVSAuditSkillInfo != nullptr ? mVSAuditSkillInfo->mTargetCardCategory : CategoryName::MaxCatCount;
        PlayerBase* target = Support::FindPlayer(*this, result->mTargetPlayerID);
        // If the ID in the answer matches no player, the target noted when the use started takes
        // its place.
        if (target == nullptr && mVSAuditSkillInfo != nullptr) {
            target = mVSAuditSkillInfo->mTargetPlayer;
        }
        CardBase* card =
            result->HasDiscardCard() ? Support::FindCard(*this, result->mDiscardCard.mCardID) : nullptr;
        // The card record sent with the action comes first, and the local card is asked only when
        // the action brings none. Both may be absent, so the uses below test for null.
        const ClassicCardBaseInfo* record = result->mDiscardCard.mCardInfo;
        if (record == nullptr && card != nullptr) {
            record = card->GetCardBaseInfo();
        }
        if (result->mResult == ResultType::Success) {
            const CategoryName discarded =
                record != nullptr ? record->mCategoryName : CategoryName::UnknownCat;
            // The category check only logs: the target has discarded the card in any case.
            QVException::ASSERT(
                discarded == category,
                QVString::Format("Audit Skill Error, invalid return type {0}, expected {1}",
                                 {std::string(ToString(discarded)), std::string(ToString(category))}));
            ICardPileBase* discardPile = target != nullptr ? target->GetDiscardPile() : nullptr;
            if (card != nullptr && discardPile != nullptr) {
                // The end is tied to the completion of the move, so the use stays open while the
                // card is still travelling. The skill itself is the callback's only argument,
                // which is how the static callback finds its way back to this use.
                card->OwnerMoveToPile(discardPile,
                                      CardMoveEndCallBack(&VSAuditSkill::CardDiscardEndCallback,
                                                          GetBaseGame(), CardMoveArgumentList{this}));
            } else {
                // Without the card or the pile no move would ever complete, and the audit would never end.
                QVException::ASSERT(false,
                                    "VSAuditResultAction names no card " + result->mDiscardCard.mCardID +
                                        " of a player with a discard pile; the audit ends without a move");
                OnAuditEnd(GetBaseGame(), this);
            }
        } else {
            // An answer other than Success moves no card, so there is no callback to wait for and
            // the use ends directly.
            OnAuditEnd(GetBaseGame(), this);
        }
        // The tip is shown for success and failure alike. Without a card record the class name is
        // passed as an empty string.
        if (TipMessageCollection* tips = GetTipMessageCollection()) {
            tips->OnSkillTargetCardResult(static_cast<int>(result->mResult), target, category,
                                          record != nullptr ? record->GetCardClassName() : std::string(),
                                          Support::SkillName(*this));
        }
        return;
    }
    if (dynamic_cast<Actions::VSAuditEndAction*>(action.get()) != nullptr) {
        Support::LogInfo(*this, "Handle VSAuditEndAction");
        // The info is taken out of the member before the event is delivered. If it were cleared
        // afterwards, a new use started in response to the event would lose its info. An end
        // action that arrives with no use open delivers a null info.
        std::shared_ptr<VSAuditSkillInfo> info = std::move(mVSAuditSkillInfo);
        mVSAuditSkillInfo.reset();
        Support::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillVSAuditResult, TurnArgumentList{info});
        return;
    }
    ComponentBase::HandleAction(action);
}

void VSAuditSkill::OnAuditEnd(IGameplayInstance* instance, VSAuditSkill* skill) {
    if (skill == nullptr) {
        QVException::ASSERT(false, "OnAuditEnd without an audit skill");
        return;
    }
    // The audited player's client is picked by owner seat, and the check applies only while a
    // target is known. With A auditing B, A's client returns here and waits for the action that
    // B's client sends.
    const std::shared_ptr<VSAuditSkillInfo>& info = skill->mVSAuditSkillInfo;
    if (info != nullptr && info->mTargetPlayer != nullptr &&
        !Support::IsOwnerSeat(*skill, info->mTargetPlayer)) {
        Support::LogInfo(*skill, "VSAuditSkill: the audited player's client ends the audit");
        return;
    }
    auto end = std::make_shared<Actions::VSAuditEndAction>(skill->GetPropertyID(), instance);
    end->NeedClientDigest();
    end->NeedServerBroadcast();
}

void VSAuditSkill::CardDiscardEndCallback(IGameplayInstance* instance,
                                          const CardMoveArgumentList& arguments) {
    VSAuditSkill* skill = nullptr;
    if (!arguments.empty()) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. It
        // matches only an argument stored exactly as VSAuditSkill*, which is what HandleAction
        // puts in the list; an empty list or another type leaves skill null, and OnAuditEnd then
        // logs and returns.
        if (auto* held = std::any_cast<VSAuditSkill*>(&arguments.front())) {
            skill = *held;
        }
    }
    OnAuditEnd(instance, skill);
}

// ---- VSBeheadSkill ----

VSBeheadSkill::VSBeheadSkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {
    mVSBeheadDialog = MakeDialog(*this, "VSBeheadDialog", propertyID + DIALOG_SUFFIX);
}

VSBeheadSkill::~VSBeheadSkill() = default;

void VSBeheadSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    ComponentBase::HandleAction(action);
    auto* process = dynamic_cast<Actions::VSBeheadProcessAction*>(action.get());
    if (process == nullptr) {
        return;
    }
    Support::LogInfo(*this, "Handle VSBeheadProcessAction");
    CardBase* card = Support::FindCard(*this, process->mDiscardCardID);
    // The card goes to the discard pile of its own owner, not to that of the player who used the
    // skill, so the pile is found through the card.
    PlayerBase* owner = card != nullptr ? card->GetCardOwner() : nullptr;
    ICardPileBase* discardPile = owner != nullptr ? owner->GetDiscardPile() : nullptr;
    if (card == nullptr || discardPile == nullptr) {
        // An empty ID is a valid answer meaning that no card was chosen, so it is not logged. An
        // ID that leads to no usable card is logged, and both cases still report the end.
        if (!process->mDiscardCardID.empty()) {
            QVException::ASSERT(false, "VSBeheadProcessAction names no card " + process->mDiscardCardID +
                                           " of a player with a discard pile");
        }
        // The cast matters: a bare nullptr would be stored as std::nullptr_t, and a reader asking
        // for a CardBase* would not find one.
        CardDiscardEndCallback(GetBaseGame(), CardMoveArgumentList{static_cast<CardBase*>(nullptr)});
        return;
    }
    card->OwnerMoveToPile(discardPile, CardMoveEndCallBack(&VSBeheadSkill::CardDiscardEndCallback,
                                                           GetBaseGame(), CardMoveArgumentList{card}));
}

// Shared by the finished move and the case without a card, so the phases hear the same event with
// the same argument type either way.
void VSBeheadSkill::CardDiscardEndCallback(IGameplayInstance* instance,
                                           const CardMoveArgumentList& arguments) {
    CardPileUtil::ReportToOwnerTurn(instance, TurnBindFunctions::OnSkillVSBeheadProcessed, arguments);
}

// ---- VSPileCardRemoveASkill ----

VSPileCardRemoveASkill::VSPileCardRemoveASkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {}

VSPileCardRemoveASkill::~VSPileCardRemoveASkill() = default;

VSPileCardRemoveASkill::TargetPileType VSPileCardRemoveASkill::ParseTargetPileType(const std::string& value) {
    return ParseEnum<TargetPileType>(value,
                                     {{"None", TargetPileType::None},
                                      {"CurrentScene", TargetPileType::CurrentScene},
                                      {"OppoHand", TargetPileType::OppoHand},
                                      {"OwnerHand", TargetPileType::OwnerHand}},
                                     "TargetPile");
}

VSPileCardRemoveASkill::TargetHPType VSPileCardRemoveASkill::ParseTargetHPType(const std::string& value) {
    return ParseEnum<TargetHPType>(
        value, {{"None", TargetHPType::None}, {"SourceCard", TargetHPType::SourceCard}}, "TargetMaxHPType");
}

void VSPileCardRemoveASkill::InitAttributes(const std::string& attributeInfo) {
    const std::vector<std::string> items = SkillUtil::SplitAttributeItems(attributeInfo);
    // The filter receives the full item list, including the two keys handled below. The loop in
    // turn passes over keys it does not know, since they may belong to the filter.
    mSceneCardSelectFilter.InitAttributes(items, GetBaseGame());
    for (const std::string& item : items) {
        if (Trim(item).empty()) {
            continue;
        }
        // Only the first colon separates key and value. Without a colon, substr(0, npos) yields
        // the whole item, so a lone "TargetPile" is still recognised as the key and then rejected
        // for having no value.
        const auto colon = item.find(':');
        const std::string key = Trim(item.substr(0, colon));
        if (key != "TargetPile" && key != "TargetMaxHPType") {
            continue;
        }
        if (colon == std::string::npos) {
            throw QVException("VSPileCardRemoveASkill " + propertyID + ": the item \"" + item +
                              "\" has no value");
        }
        const std::string value = item.substr(colon + 1);
        // "TargetPile: OppoHand" arrives here as " OppoHand", and the parser trims it. If a key
        // occurs twice, the later item wins.
        if (key == "TargetPile") {
            mTargetPileType = ParseTargetPileType(value);
        } else {
            mTargetMaxHPType = ParseTargetHPType(value);
        }
    }
}

ICardPileBase* VSPileCardRemoveASkill::GetTargetPile(ICard* sourceCard) const {
    if (sourceCard == nullptr) {
        return nullptr;
    }
    // Piles are chosen relative to the seat that owns the source card, not to the seat of this
    // client, so two clients asking about the same card mean the same pile.
    PlayerBase* cardOwner = Support::OwnerSeatOf(*this, sourceCard);
    switch (mTargetPileType) {
    case TargetPileType::OwnerHand:
        return cardOwner != nullptr ? cardOwner->GetHandCardPile() : nullptr;
    case TargetPileType::OppoHand:
        // The opponent is taken to be the seat that follows the card owner's.
        if (PlayerBase* opponent = cardOwner != nullptr ? cardOwner->NextPlayer() : nullptr) {
            return opponent->GetHandCardPile();
        }
        return nullptr;
    case TargetPileType::CurrentScene:
        return sourceCard->GetCardPile(0);
    case TargetPileType::None:
        break;
    }
    return nullptr;
}

void VSPileCardRemoveASkill::TriggerSkill(ICard* sourceCard) {
    if (sourceCard == nullptr) {
        QVException::ASSERT(false, "TriggerSkill of " + propertyID + " without a source card");
        return;
    }
    const bool ownerClient = Support::IsOwnerClientOf(*this, sourceCard);
    // The list is built where the target pile can be seen: an opponent's hand only on its own client.
    const bool buildsList = mTargetPileType == TargetPileType::OppoHand ? !ownerClient : ownerClient;
    // A client that stops here still takes part: the action sent by the other client reaches its
    // HandleAction through the server.
    if (!buildsList) {
        return;
    }
    // The limit has to be set before the pile is filtered. It is read again at each trigger,
    // because the source card's HP can change between uses, and it overwrites whatever limit the
    // filter held.
    if (mTargetMaxHPType == TargetHPType::SourceCard) {
        int hp = 0;
        sourceCard->GetCardHP(hp);
        mSceneCardSelectFilter.mMaxCardHP = hp;
    }
    ICardPileBase* pile = GetTargetPile(sourceCard);
    std::vector<std::string> removed;
    if (pile != nullptr) {
        for (ICard* card : mSceneCardSelectFilter.GetSeletableCards(pile)) {
            removed.push_back(card->GetPropertyID());
        }
    }
    // The action is sent even when there is no pile or no card passes, with an empty pile ID or an
    // empty list. The handled event depends on this action, so leaving it out would keep the
    // phases waiting.
    auto action = std::make_shared<Actions::VSPileCardRemoveAction>(propertyID, GetBaseGame());
    action->Init(pile != nullptr ? pile->GetID() : std::string(), std::move(removed));
    action->NeedClientDigest();
    action->NeedServerBroadcast();
}

void VSPileCardRemoveASkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    ComponentBase::HandleAction(action);
    auto remove = std::dynamic_pointer_cast<Actions::VSPileCardRemoveAction>(action);
    if (remove == nullptr) {
        return;
    }
    Support::LogInfo(*this, "Handle VSPileCardRemoveAction");
    bool performsMoves = false;
    ComponentBase* pile =
        remove->HasTargetPile() ? GetRegisteredComponent(remove->mTargetPile, true) : nullptr;
    // A hand pile is handled by the client of the player who owns it, which for OppoHand is also
    // the client that built the list. Other piles, and an action without a pile, fall to the
    // client whose owner seat is in the actor phase. Either way a single client should perform the
    // moves.
    if (dynamic_cast<IHandCardPile*>(pile) != nullptr) {
        auto* owned = dynamic_cast<IPlayerOwnedCardPileBase*>(pile);
        performsMoves = owned != nullptr && Support::IsOwnerSeat(*this, owned->GetPileOwner());
    } else {
        performsMoves = Support::CurrentOwnerPhaseClass(*this) == ACTOR_PHASE;
    }
    CardPileUtil::HandleVSPileCardRemoveAction(remove, performsMoves, GetBaseGame());
}

// ---- VSRectifySkill ----

VSRectifySkill::VSRectifySkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {
    // Here the fixed part comes first: a propertyID of "S1" gives "VSRectifyDialog_S1".
    mVSRectifyDialog = MakeDialog(*this, "VSRectifyDialog", DIALOG_PREFIX + propertyID);
}

VSRectifySkill::~VSRectifySkill() = default;

void VSRectifySkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    ComponentBase::HandleAction(action);
    // A shared pointer is needed here, not a plain one, because the move-end callback keeps the
    // action alive until the move has finished.
    auto result = std::dynamic_pointer_cast<Actions::VSRectifyResultAction>(action);
    if (result == nullptr) {
        return;
    }
    Support::LogInfo(*this, "Handle VSRectifyResultAction");
    auto* scene = dynamic_cast<ScenePileBase*>(GetRegisteredComponent(result->mTargetScene, true));
    if (scene == nullptr || result->mRectifiedCardList.empty()) {
        // No move would follow, so nothing would ever deliver the end: it is delivered now, on every
        // client alike.
        if (scene == nullptr) {
            QVException::ASSERT(false, "VSRectifyResultAction names no scene " + result->mTargetScene);
        }
        RectifyCardDiscardEndCallback(GetBaseGame(), CardMoveArgumentList{result});
        return;
    }
    // The callback is armed on each client and before the phase check below, since the clients
    // that only follow the move must report its end too. Arming it after OnCardMove could miss a
    // move that finishes at once.
    scene->SetCardMoveEndCallBack(CardMoveEndCallBack(&VSRectifySkill::RectifyCardDiscardEndCallback,
                                                      GetBaseGame(), CardMoveArgumentList{result}));
    if (Support::CurrentOwnerPhaseClass(*this) != ACTOR_PHASE) {
        return;
    }
    CardMoveInfoList moves;
    for (const std::string& cardID : result->mRectifiedCardList) {
        CardBase* card = Support::FindCard(*this, cardID);
        QVException::ASSERT(card != nullptr && scene->HasCard(card), "");
        PlayerBase* owner = card != nullptr ? card->GetCardOwner() : nullptr;
        ICardPileBase* discardPile = owner != nullptr ? owner->GetDiscardPile() : nullptr;
        // Cards that are unknown, have no discard pile or have already left the scene are left
        // out, and the rest still move.
        if (card == nullptr || discardPile == nullptr || !scene->HasCard(card)) {
            continue;
        }
        // Cards bound for the same discard pile share one entry. If a and c belong to one player
        // and b to another, the list a, b, c becomes two entries: a and c to the first pile, b to
        // the second.
        auto group = std::find_if(moves.begin(), moves.end(), [discardPile](const CardMoveInfo& move) {
            return move.mTargetPile == discardPile;
        });
        if (group == moves.end()) {
            moves.emplace_back(std::vector<ICard*>{card}, discardPile);
        } else {
            group->mCardList.push_back(card);
        }
    }
    // The groups go out in one call, not one call per card, because the scene's callback stands
    // for the whole result.
    scene->OnCardMove(moves, true);
}

void VSRectifySkill::RectifyCardDiscardEndCallback(IGameplayInstance* instance,
                                                   const CardMoveArgumentList& arguments) {
    CardPileUtil::ReportToOwnerTurn(instance, TurnBindFunctions::OnSkillVSRectifyHandled, arguments);
}

// ---- VSRobSkill ----

VSRobSkill::VSRobSkill(const std::string& skillID, IGameplayInstance* instance)
    : VSActivateSkill(skillID, instance),
      mRobDialog(std::make_unique<RobDialog>(skillID + DIALOG_SUFFIX, instance, this)) {}

VSRobSkill::~VSRobSkill() = default;

// The rob phases are shared with the Classic rob and registered by name only; they are made here unless a
// maker of the phase table takes over.
std::shared_ptr<TurnPhaseBase> VSRobSkill::CreateActorPhase(ICard* sourceCard) {
    // The factory is asked at each call, so a maker registered later takes over without a change
    // here.
    if (VSSkillPhaseFactory::HasActor(ACTOR_PHASE)) {
        return Support::MakeActorPhase(*this, ACTOR_PHASE, sourceCard);
    }
    return std::make_shared<VSSkillRobPhase>(AsCard(sourceCard), this, GetBaseGame());
}

// The waiting phase is given the seat of the card's owner, the player being waited for. A source
// card that is not a CardBase gives it a null card and an empty type name.
std::shared_ptr<TurnPhaseBase> VSRobSkill::CreateWaiterPhase(ICard* sourceCard) {
    if (VSSkillPhaseFactory::HasWaiter(WAITER_PHASE)) {
        return Support::MakeOwnerWaiterPhase(*this, WAITER_PHASE, sourceCard);
    }
    CardBase* card = AsCard(sourceCard);
    return std::make_shared<VSWaitForRobPhase>(Support::OwnerSeatOf(*this, sourceCard), card, this,
                                               card != nullptr ? card->GetRealType() : std::string(),
                                               GetBaseGame());
}

std::string VSRobSkill::GetSelectedCardID() const {
    return mSelectedCardID;
}

// Notes the current choice for the rob phases, which read it through the IRobSkill getters.
// Pointer and ID are set together, and a null card empties both, so the ID of an earlier robbery
// can't linger.
void VSRobSkill::SkillProcess(ICard* targetCard, PlayerBase* sourcePlayer, PlayerBase* targetPlayer) {
    mSelectedCard = targetCard;
    mSelectedCardID = targetCard != nullptr ? targetCard->GetPropertyID() : std::string();
    mSourcePlayer = sourcePlayer;
    mTargetPlayer = targetPlayer;
}

void VSRobSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    ComponentBase::HandleAction(action);
    auto* ends = dynamic_cast<Actions::RobEndsAction*>(action.get());
    if (ends == nullptr) {
        return;
    }
    Support::LogInfo(*this, "Handle RobEndsAction");
    // The players come from the action and not from mSourcePlayer and mTargetPlayer, so the result
    // does not rely on SkillProcess having run on this client.
    PlayerBase* source = Support::FindPlayer(*this, ends->mSourcePlayerID);
    PlayerBase* target = Support::FindPlayer(*this, ends->mTargetPlayerID);
    // Only the robbed player's client shows the tip, which names the robber. The event below is
    // delivered whichever seat this is.
    if (Support::IsOwnerSeat(*this, target)) {
        ShowTipMessage(RESULT_TIP, {Support::PlayerName(*this, source)});
    }
    Support::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillRobResult);
}

// ---- VSSlutSkill ----

VSSlutSkill::VSSlutSkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {
    mVSSlutDialog = MakeDialog(*this, "VSSlutDialog", DIALOG_PREFIX + propertyID);
}

VSSlutSkill::~VSSlutSkill() = default;

void VSSlutSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    ComponentBase::HandleAction(action);
    auto result = std::dynamic_pointer_cast<Actions::VSSlutResultAction>(action);
    if (result == nullptr) {
        return;
    }
    Support::LogInfo(*this, "Handle VSSlutResultAction");
    auto* scene = dynamic_cast<ScenePileBase*>(GetRegisteredComponent(result->mTargetScene, true));
    CardBase* card = Support::FindCard(*this, result->mTargetCard);
    PlayerBase* newOwner = Support::FindPlayer(*this, result->mNewOwner);
    // The card must still lie on the named scene, because it is the scene that carries out the
    // change of owner.
    if (scene != nullptr && card != nullptr && newOwner != nullptr && scene->HasCard(card)) {
        scene->CardOwnerChange(card, newOwner);
    } else {
        QVException::ASSERT(false, "VSSlutResultAction: card " + result->mTargetCard + " on scene " +
                                       result->mTargetScene + " cannot change to owner " + result->mNewOwner);
    }
    // Delivered after a refused change as well, so the phases end either way. The owner is changed
    // first, so whoever hears the event already sees the new one.
    Support::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillVSSlutHandled, TurnArgumentList{result});
}

// A skill class added to this group needs its own entry here to be listed in SkillRegistry.
PALACE_REGISTER_CLASS(SkillRegistry, VSAuditSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSBeheadSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSPileCardRemoveASkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSRectifySkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSRobSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSSlutSkill)

} // namespace GameplayEngine::Cards
