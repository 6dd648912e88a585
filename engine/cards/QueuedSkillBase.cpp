/*
 * Turns a VS skill into a phase of the owner seat's turn and answers the activation tests of the
 * VS skill kinds. SkillQueued compares seat IDs to choose the phase, so the same call gives each
 * client its own side of the skill. The seat receives a phase only once the card, the seat and the
 * phase are all known to exist.
 */
#include "engine/cards/QueuedSkillBase.h"

#include "engine/cards/CardBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/cards/SkillUtil.h"
#include "engine/cards/VSCardBase.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine::Cards {

QueuedSkillBase::~QueuedSkillBase() = default;

void QueuedSkillBase::SkillQueued(ICard* sourceCard, int skillIndex) {
    // Null when the source is not a CardBase; the phase is still built, because the factories get
    // sourceCard itself.
    mSourceCard = dynamic_cast<CardBase*>(sourceCard);
    if (sourceCard == nullptr) {
        QVException::ASSERT(false, "SkillQueued of " + propertyID + " without a source card");
        return;
    }
    GameplayInfoProvider* provider = GetGameplayInfoProvider();
    PlayerBase* ownerSeat =
        provider != nullptr && provider->GetGameplayManagerBase() != nullptr ? provider->GetOwner() : nullptr;
    if (ownerSeat == nullptr) {
        QVException::ASSERT(false, "SkillQueued of " + propertyID + " has no owner seat to run its phase");
        return;
    }
    IPlayerBase* cardOwner = sourceCard->GetOwner();
    // A card without an owner counts as another seat's card and gets the waiting phase.
    const bool isActor = cardOwner != nullptr && cardOwner->GetID() == ownerSeat->GetID();
    std::shared_ptr<TurnPhaseBase> phase =
        isActor ? CreateActorPhase(sourceCard) : CreateWaiterPhase(sourceCard);
    if (phase == nullptr) {
        QVException::ASSERT(false, "SkillQueued of " + propertyID + " built no phase");
        return;
    }
    // For three skills found on a card, index 0 is inserted and indices 1 and 2 are queued, so
    // they keep the order of the calls.
    if (skillIndex == 0) {
        ownerSeat->InsertNewPhase(phase, false);
    } else {
        ownerSeat->QueueNewPhase(phase, false);
    }
}

PileMoveSkillBase::~PileMoveSkillBase() = default;

VSActivateSkill::~VSActivateSkill() = default;

bool VSActivateSkill::IsSkillActivated(const SkillCondition* condition) {
    // A null condition, another condition type and a missing source card all give false before the
    // state is read.
    const auto* activateCondition = dynamic_cast<const VSActivateSkillCondition*>(condition);
    return activateCondition != nullptr && activateCondition->mSourceCard != nullptr &&
           activateCondition->mSourceCard->HasState(CardState::FreshPresented);
}

VSPostEnterPileSkill::~VSPostEnterPileSkill() = default;

VSPreLeavePileSkill::~VSPreLeavePileSkill() = default;

VSSceneEnterSkill::~VSSceneEnterSkill() = default;

bool VSSceneEnterSkill::IsSkillActivated(const SkillCondition* condition) {
    return SkillUtil::IsSceneEnterSkillActivated(condition);
}

VSDiscardPileEnterSkill::~VSDiscardPileEnterSkill() = default;

bool VSDiscardPileEnterSkill::IsSkillActivated(const SkillCondition* condition) {
    return SkillUtil::IsDiscardPileEnterSkillActivated(condition);
}

PALACE_REGISTER_ABSTRACT(SkillRegistry, QueuedSkillBase)
PALACE_REGISTER_ABSTRACT(SkillRegistry, PileMoveSkillBase)
PALACE_REGISTER_ABSTRACT(SkillRegistry, VSActivateSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, VSPostEnterPileSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, VSPreLeavePileSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, VSSceneEnterSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, VSDiscardPileEnterSkill)

} // namespace GameplayEngine::Cards
