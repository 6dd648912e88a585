/*
 * Starts the skills of presented cards and tells whether a skill fits the present phase under way.
 * A single-target start first settles the card's present status, which then decides between
 * entering the skill and ending the present on the owner seat's turn; an AOE start goes straight
 * to the skill. The phase test relies on one probe shared by every present skill, which has to be
 * installed before any phase can match.
 */
#include "engine/cards/PresentSkill.h"

#include <mutex>
#include <utility>

#include "engine/cards/CardBase.h"
#include "engine/cards/SkillCondition.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine::Cards {

namespace {

struct ProbeSlot {
    std::mutex mLock;
    PresentSkill::PresentCardPhaseProbe mProbe;
};

ProbeSlot& GetProbeSlot() {
    // Built on first use, so a probe can be installed during static initialization of another
    // source file.
    static ProbeSlot slot;
    return slot;
}

// The owner seat of the skill's instance, or null when the instance has no match manager yet.
PlayerBase* OwnerSeatOf(const GameBaseObject& object) {
    GameplayInfoProvider* provider = object.GetGameplayInfoProvider();
    return provider != nullptr && provider->GetGameplayManagerBase() != nullptr ? provider->GetOwner()
                                                                                : nullptr;
}

} // namespace

PresentSkill::~PresentSkill() = default;

bool PresentSkill::IsSkillActivated(const SkillCondition* condition) {
    const auto* phaseCondition = dynamic_cast<const PhaseBasedSkillCondition*>(condition);
    if (phaseCondition == nullptr || phaseCondition->mCurrentPhase == nullptr) {
        return false;
    }
    PresentCardPhaseProbe probe;
    {
        // The probe is copied under the lock and called after its release, so a slow probe, or one
        // that installs another, cannot block or deadlock on this mutex.
        ProbeSlot& slot = GetProbeSlot();
        std::lock_guard<std::mutex> lock(slot.mLock);
        probe = slot.mProbe;
    }
    if (!probe) {
        return false;
    }
    const std::optional<bool> isCountdown = probe(phaseCondition->mCurrentPhase);
    // No value differs from false: for an ordinary skill (flag false) a probe result of false
    // matches, while an empty result, meaning another kind of phase, does not.
    return isCountdown.has_value() && *isCountdown == mIsCountdownSkill;
}

void PresentSkill::SetPresentCardPhaseProbe(PresentCardPhaseProbe probe) {
    ProbeSlot& slot = GetProbeSlot();
    std::lock_guard<std::mutex> lock(slot.mLock);
    slot.mProbe = std::move(probe);
}

SingleTargetPresentSkill::~SingleTargetPresentSkill() = default;

void SingleTargetPresentSkill::SkillStart(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    // Set before the null test, so the card of an earlier use does not linger.
    mSourceCard = card;
    if (card == nullptr) {
        QVException::ASSERT(false, "SkillStart of " + propertyID + " without a card");
        return;
    }
    PlayerBase* ownerSeat = OwnerSeatOf(*this);
    IPlayerBase* owner = card->GetOwner();
    // Seats are matched by ID, not by pointer. A card without an owner, or a client without an
    // owner seat, also takes the recomputing path.
    if (owner == nullptr || ownerSeat == nullptr || owner->GetID() != ownerSeat->GetID()) {
        card->SetPresentStatus(HasTargetPlayer(cardOwner) ? CardBase::PresentStatus::PresentWithSkill
                                                          : CardBase::PresentStatus::PresentWithoutSkill);
    }
    switch (card->GetPresentStatus()) {
    case CardBase::PresentStatus::PresentWithSkill:
        SkillStartImpl(cardOwner, card, bInitiative);
        break;
    case CardBase::PresentStatus::PresentWithoutSkill:
        // This call may carry out the skill's own work, so it must run exactly once per present,
        // and before the turn is told that the present ended.
        if (!SkillHasNoTargetCalc(cardOwner)) {
            ShowTipMessage("STRING_CARD_SKILL_NO_TARGET",
                           {ClassicCardInfoReader::GetDisplayCardName(card->GetRealType())});
        }
        if (ownerSeat == nullptr) {
            QVException::ASSERT(false,
                                "SkillStart of " + propertyID + " has no owner seat to end the present");
            break;
        }
        ownerSeat->TurnProcess(TurnBindFunctions::OnCardPresentEnd, TurnArgumentList{}, true);
        break;
    case CardBase::PresentStatus::CannotPresent:
        break;
    }
}

bool SingleTargetPresentSkill::SkillHasNoTargetCalc(PlayerBase* cardOwner) {
    (void)cardOwner;
    return false;
}

bool SingleTargetPresentSkill::HasTargetPlayer(PlayerBase* sourcePlayer) const {
    GameplayInfoProvider* provider = GetGameplayInfoProvider();
    if (provider == nullptr || provider->GetGameplayManagerBase() == nullptr) {
        return false;
    }
    // With other hands of 0 and 3 cards the second one gives true; with 0 and 0 the source has no
    // target, however many cards it holds itself.
    for (PlayerBase* player : provider->GetOtherPlayers(sourcePlayer)) {
        if (player != nullptr && player->GetHandCardCount() > 0) {
            return true;
        }
    }
    return false;
}

AOEPresentSkill::~AOEPresentSkill() = default;

void AOEPresentSkill::SkillStart(PlayerBase* cardOwner, CardBase* card, bool bInitiative) {
    mSourceCard = card;
    SkillStartImpl(cardOwner, card, bInitiative);
}

PALACE_REGISTER_ABSTRACT(SkillRegistry, PresentSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, SingleTargetPresentSkill)
PALACE_REGISTER_ABSTRACT(SkillRegistry, AOEPresentSkill)

} // namespace GameplayEngine::Cards
