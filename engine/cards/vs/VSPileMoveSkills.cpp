/*
 * Turns the result actions of the pile-entering VS skills into changes on cards and events for the
 * owner seat's turn, and picks the phase a client runs for some of them. The phases make the
 * choices; HandleAction recognises the matching action by type, finds the named card by ID and
 * delivers the outcome through VSSkillSupport. The scene-enter skills here consume their own
 * result action and pass others to the base class. Discard-enter skills share one decision on
 * whether this client acts or waits.
 */
#include "engine/cards/vs/VSPileMoveSkills.h"

#include "engine/actions/VSSkillActions.h"
#include "engine/cards/CardBase.h"
#include "engine/cards/CardPileBase.h"
#include "engine/cards/CardState.h"
#include "engine/cards/ICard.h"
#include "engine/cards/vs/VSSkillSupport.h"
#include "engine/foundation/QVException.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"
#include "engine/turns/controls/DialogBase.h"

namespace GameplayEngine::Cards {

namespace {

using Support = VSSkillSupport;

} // namespace

// ---- VSExpeditionSkill ----

VSExpeditionSkill::~VSExpeditionSkill() = default;

// The event tells the running phase how the check ended; this skill gives no reward itself.
// Returning afterwards keeps the result action from reaching the base handler as well.
void VSExpeditionSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* result = dynamic_cast<Actions::VSExpeditionResultAction*>(action.get())) {
        Support::LogInfo(*this, "Handle VSExpeditionResultAction");
        Support::DeliverToOwnerTurn(*this, result->mSuccess ? TurnBindFunctions::OnSkillVSExpeditionSuccess
                                                            : TurnBindFunctions::OnSkillVSExpeditionFail);
        return;
    }
    VSSceneEnterSkill::HandleAction(action);
}

// ---- VSHealSkill ----

VSHealSkill::~VSHealSkill() = default;

std::shared_ptr<TurnPhaseBase> VSHealSkill::CreateActorPhase(ICard* sourceCard) {
    return Support::MakeActorPhase(*this, PHASE, sourceCard);
}

// The waiting side also uses the actor maker, so PHASE needs an entry in the actor table and none
// in the waiter table. Using MakeWaiterPhase here would look in the wrong table.
std::shared_ptr<TurnPhaseBase> VSHealSkill::CreateWaiterPhase(ICard* sourceCard) {
    return Support::MakeActorPhase(*this, PHASE, sourceCard);
}

// ---- VSInspectSkill ----

VSInspectSkill::VSInspectSkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {
    // The dialog ID joins the skill's ID and the suffix, so dialogs of different skills stay
    // apart. With no dialog maker registered the member stays null, and users of
    // GetInspectResultDialog must allow for that.
    mInspectResultDialog = VSSkillDialogFactory::Create("InspectResultDialog", propertyID + DIALOG_SUFFIX,
                                                        *this, GetBaseGame(), CONFIRM_BUTTON_CLASS);
}

VSInspectSkill::~VSInspectSkill() = default;

void VSInspectSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* result = dynamic_cast<Actions::VSInspectResultAction*>(action.get())) {
        Support::LogInfo(*this, "Handle VSInspectResultAction");
        CardBase* card =
            result->HasInspectCard() ? Support::FindCard(*this, result->mInspectCard.mCardID) : nullptr;
        // Separates two kinds of null: an action without a card is a valid result, while an ID
        // that finds no card is reported.
        if (result->HasInspectCard() && card == nullptr) {
            QVException::ASSERT(false, "VSInspectResultAction names no card " + result->mInspectCard.mCardID);
        }
        // The record comes from the action, not from the card found.
        const ClassicCardBaseInfo* record = result->mInspectCard.mCardInfo;
        if (card != nullptr) {
            // Frozen is set before the event goes out, so a phase reacting to the event already
            // finds the card in its new state.
            card->AddCardState(CardState::Frozen, CardStateResetPoint::YourTurnEnd, 0);
        }
        // The argument order is a contract with the phases: card first, record second. A null card
        // is still delivered, so the turn learns that the inspection ended without one.
        Support::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillInspectResult,
                                    TurnArgumentList{card, record});
        return;
    }
    VSSceneEnterSkill::HandleAction(action);
}

// The table is built once, on the first call, and chained to the component base table, so the
// common attributes remain readable along with mInspectType.
const ComponentAttributeTable& VSInspectSkill::ClassAttributeTable() {
    static const ComponentAttributeTable table = [] {
        ComponentAttributeTable built(&ComponentBase::BaseAttributeTable());
        AddIntAttribute<VSInspectSkill>(built, "mInspectType", &VSInspectSkill::mInspectType);
        return built;
    }();
    return table;
}

// ---- VSRespectSkill ----

VSRespectSkill::~VSRespectSkill() = default;

// ---- VSReviveSkill ----

VSReviveSkill::VSReviveSkill(const std::string& skillID, IGameplayInstance* instance)
    : VSOwnerPhasesSkill(skillID, instance) {
    // The filter is brought to its reset state first, and the royal category is barred on top of
    // it.
    mCardFilter.Reset();
    mCardFilter.mUnAvailableCats.push_back(CategoryName::RoyalCat);
}

VSReviveSkill::~VSReviveSkill() = default;

// The null test comes first so that the filter receives real cards.
bool VSReviveSkill::IsCardValid(const CardBase* card) const {
    return card != nullptr && mCardFilter.IsCardValid(card);
}

// No card is moved here. The event passes the revived card to the turn, and a null card tells it
// that nothing came back.
void VSReviveSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    if (auto* result = dynamic_cast<Actions::VSReviveResultAction*>(action.get())) {
        Support::LogInfo(*this, "Handle VSReviveResultAction");
        CardBase* card =
            result->HasRevivedCard() ? Support::FindCard(*this, result->mRevivedCardID) : nullptr;
        Support::DeliverToOwnerTurn(*this, TurnBindFunctions::OnSkillVSReviveResult, TurnArgumentList{card});
        return;
    }
    VSSceneEnterSkill::HandleAction(action);
}

// ---- discard-enter skills ----

VSDiscardEnterSkillBase::~VSDiscardEnterSkillBase() = default;

std::shared_ptr<TurnPhaseBase> VSDiscardEnterSkillBase::CreateActorPhase(ICard* sourceCard) {
    return CheckAndGetActionPhase(sourceCard);
}

std::shared_ptr<TurnPhaseBase> VSDiscardEnterSkillBase::CreateWaiterPhase(ICard* sourceCard) {
    return CheckAndGetActionPhase(sourceCard);
}

// With the default setting the card owner's client acts. Shame returns false from
// ActsOnOwnerClient, which swaps the sides: the owner's client gets false and the other one true.
bool VSDiscardEnterSkillBase::IsActingClient(const ICard* sourceCard) const {
    const bool ownerClient = Support::IsOwnerClientOf(*this, sourceCard);
    return ActsOnOwnerClient() ? ownerClient : !ownerClient;
}

// Both creation methods end here, so the choice of phase rests on card ownership and not on which
// of the two was called. With one owner seat per client, one side acts while the other waits.
std::shared_ptr<TurnPhaseBase> VSDiscardEnterSkillBase::CheckAndGetActionPhase(ICard* sourceCard) {
    if (IsActingClient(sourceCard)) {
        return Support::MakeActorPhase(*this, ActionPhaseClass(), sourceCard);
    }
    // The owner seat is this client's own seat, so from the waiting side the acting player is the
    // next seat. Without an owner seat the waiter is created with a null player.
    PlayerBase* ownerSeat = Support::GetOwnerSeat(*this);
    PlayerBase* waitFor = ownerSeat != nullptr ? ownerSeat->NextPlayer() : nullptr;
    return Support::MakeWaiterPhase(*this, WaitPhaseClass(), waitFor, sourceCard);
}

VSAssassinateSkill::~VSAssassinateSkill() = default;

// Unlike the result handlers above, the base sees every action, including the removal. The removal
// is cast as a shared pointer because the pile utility takes it in that form.
void VSAssassinateSkill::HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) {
    VSDiscardEnterSkillBase::HandleAction(action);
    auto remove = std::dynamic_pointer_cast<Actions::VSPileCardRemoveAction>(action);
    if (remove == nullptr) {
        return;
    }
    Support::LogInfo(*this, "Handle VSPileCardRemoveAction");
    // The phase name is compared at the moment the action arrives. A client in the wait phase, in
    // another phase or without an owner seat passes false and does not perform the moves.
    CardPileUtil::HandleVSPileCardRemoveAction(remove, Support::CurrentOwnerPhaseClass(*this) == ACTOR_PHASE,
                                               GetBaseGame());
}

VSPeopleRageSkill::~VSPeopleRageSkill() = default;

VSShameSkill::~VSShameSkill() = default;

// The discard-enter base has pure virtual phase names and cannot be created, hence the abstract
// form of registration for it.
PALACE_REGISTER_CLASS(SkillRegistry, VSExpeditionSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSHealSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSInspectSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSRespectSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSReviveSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, VSDiscardEnterSkillBase)
PALACE_REGISTER_CLASS(SkillRegistry, VSAssassinateSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSPeopleRageSkill)
PALACE_REGISTER_CLASS(SkillRegistry, VSShameSkill)

} // namespace GameplayEngine::Cards
