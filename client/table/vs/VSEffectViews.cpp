/*
 * Turns what the table reader reports into effects on the shared effect queue. A redraw of the
 * match-manager view walks the owner's turn phases it has not yet looked at, finds each class name
 * in a fixed table and queues an effect on the phase's source card, then considers the last
 * settlement and the last end-of-match reward. Its memory of handled phases and actions is bare
 * pointers, which are compared but not followed. The hold-skill view makes a similar lookup for a
 * single skill. The resolver at the end tells the queue whether an effect's target ID is a card or
 * a location.
 */
#include "client/table/vs/VSEffectViews.h"

#include "client/table/vs/VSTableSeams.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/QVString.h"
#include "platform/core/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

using GameplayEngine::QVLogger;
using GameplayEngine::QVString;

namespace PalaceClient::VS {

// Built once, on the first call, and shared afterwards. The keys are class names without any
// qualifier, because the engine reader cuts everything up to the last dot before the lookup.
const std::map<std::string, SkillAnimType>& VSGameManagerComponent::sTypeSkillDictionary() {
    static const std::map<std::string, SkillAnimType> table = [] {
        std::map<std::string, SkillAnimType> phases;
        for (const char* name : {"SkillVSBeheadPhase",
                                 "WaitForVSBeheadPhase",
                                 "SkillVSAssassinateActionPhase",
                                 "SkillVSAssassinateWaitPhase",
                                 "SkillVSAuditStartPhase",
                                 "WaitForVSAuditStartPhase",
                                 "VSExpeditionSeizePowerPhase",
                                 "VSExpeditionWaitSeizePowerPhase",
                                 "SkillPileCardRemovePhase",
                                 "WaitForPileCardRemovePhase",
                                 "SkillVSHealActionPhase",
                                 "SkillVSInspectPhase",
                                 "VSInspectTargetedPhase",
                                 "SkillVSPeopleRageActionPhase",
                                 "SkillVSPeopleRageActionWaitPhase",
                                 "SkillVSRectifyPhase",
                                 "WaitForVSRectifyPhase",
                                 "VSReviveActionPhase",
                                 "VSReviveWaitPhase",
                                 "SkillVSRespectActionPhase",
                                 "SkillVSRespectActionWaitPhase",
                                 "VSSkillRobPhase",
                                 "VSWaitForRobPhase",
                                 "SkillVSShameActionPhase",
                                 "SkillVSShameActionWaitPhase",
                                 "SkillVSSlutPhase",
                                 "WaitForVSSlutPhase"}) {
            // Every listed phase gets the same animation type, so a new phase of that type only
            // needs its name in the list above.
            phases[name] = SkillAnimType::Normal;
        }
        return phases;
    }();
    return table;
}

// The keys are matched against the skill info's type name, again with everything up to the last
// dot removed.
const std::map<std::string, SkillAnimType>& VSHoldSkillEffectComponent::sHoldSkillEffectDictionary() {
    static const std::map<std::string, SkillAnimType> table = {
        {"VSProtectSkill", SkillAnimType::Normal},
        {"VSScapegoatSkill", SkillAnimType::Normal},
        {"VSSilentSkill", SkillAnimType::Normal},
    };
    return table;
}

void VSGameManagerComponent::ApplyChangesById(const std::string& id) {
    propertyID = id;
    QVLogger::Info("Update VSGameManager with property ID: " + id);
    IVSTableReader& reader = TableReader();
    SkillEffectManager& effects = SkillEffectManager::Instance(GetRuntime());

    const std::vector<VSPhaseFacts> phases = reader.OwnerCurrentTurnPhases();
    if (!phases.empty()) {
        // The walk starts after the newest phase already looked at; from the first when it is gone.
        std::size_t start = 0;
        // The index is tested before it is decremented, so the unsigned value never wraps inside
        // the body. With phases A, B, C and B remembered, the match is at 1 and the walk starts at
        // 2, which leaves only C. If C is remembered, start is 3 and nothing is queued.
        for (std::size_t i = phases.size(); i-- > 0;) {
            if (phases[i].mIdentity == mLastOwnerPhase) {
                start = i + 1;
                break;
            }
        }
        const auto& table = sTypeSkillDictionary();
        for (std::size_t i = start; i < phases.size(); ++i) {
            const VSPhaseFacts& phase = phases[i];
            auto found = table.find(phase.mClassName);
            if (found == table.end())
                continue;
            // A listed phase must bring both a card to show the effect on and the skill it belongs
            // to. One with an empty card ID queues nothing and goes to the assertion instead.
            if (phase.mIsCardSkillPhase && !phase.mSourceCardID.empty() && phase.mSourceSkill != nullptr) {
                effects.QueueEffect({SkillEffectType::Normal, found->second}, EffectCamera,
                                    phase.mSourceCardID, phase.mSourceSkill);
            } else {
                GameplayEngine::QVException::ASSERT(
                    false,
                    QVString::Format(
                        "targetCard {0} or TargetSkillInfo {0} is null for Phase {1}, No skill effect!",
                        {!phase.mSourceCardID.empty() && phase.mSourceSkill != nullptr, phase.mClassName}));
            }
        }
        // The mark moves to the newest phase even when the table does not list it, so skipped
        // phases are not examined again. An empty phase list leaves the mark alone.
        mLastOwnerPhase = phases.back().mIdentity;
    }

    // At most one location effect per redraw, a settlement before a reward; each action plays once.
    const VSLocationActionFacts settlement = reader.LastSettlement();
    const VSLocationActionFacts reward = reader.LastEndGameReward();
    // A kind with no entry yet counts as not handled, so the first action of a match passes.
    const auto handled = [this](SkillEffectType kind, const void* action) {
        auto found = mLastHandledAction.find(kind);
        return found != mLastHandledAction.end() && found->second == action;
    };
    // A reward of 0 or less plays the tie effect, a reward of 3 the normal one. Both are
    // remembered under SceneSettlement, so one entry covers either outcome.
    const auto settlementKind =
        settlement.mHPReward <= 0 ? SkillEffectType::SceneSettlementTie : SkillEffectType::SceneSettlement;
    if (settlement.mIdentity != nullptr && !handled(SkillEffectType::SceneSettlement, settlement.mIdentity)) {
        mLastHandledAction[SkillEffectType::SceneSettlement] = settlement.mIdentity;
        effects.QueueEffect({settlementKind, SkillAnimType::SceneNormal}, EffectCamera, settlement.mSceneID,
                            settlement.mSkill);
    } else if (reward.mIdentity != nullptr && !handled(SkillEffectType::SceneEndGame, reward.mIdentity)) {
        // Reached only when there is no settlement or it was already queued. If both are new, this
        // redraw plays the settlement and the reward waits for a later one.
        mLastHandledAction[SkillEffectType::SceneEndGame] = reward.mIdentity;
        effects.QueueEffect({SkillEffectType::SceneEndGame, SkillAnimType::SceneNormal}, EffectCamera,
                            reward.mSceneID, reward.mSkill);
    }
}

void VSHoldSkillEffectComponent::ApplyChangesById(const std::string& id) {
    propertyID = id;
    QVLogger::Info("Update VSHoldSkillEffectComponent with property ID: " + id);
    const auto skill = TableReader().HoldSkill(id);
    if (!skill)
        return;
    const auto& table = sHoldSkillEffectDictionary();
    auto found = table.find(skill->mClassName);
    // Ends quietly for a skill the table does not list, and for one that has not handled a card
    // yet, which the reader reports as an empty card ID.
    if (found == table.end() || skill->mLastHandledCard.empty())
        return;
    SkillEffectManager::Instance(GetRuntime())
        .QueueEffect({SkillEffectType::Normal, found->second}, EffectCamera, skill->mLastHandledCard,
                     skill->mSkill);
}

EffectTarget ResolveEffectTarget(const std::string& propertyID) {
    EffectTarget target;
    IVSTableReader& reader = TableReader();
    // The ID is tried as a card first and as a location second. If it is neither, the target goes
    // back with its default values.
    if (auto card = reader.Card(propertyID)) {
        target.mKind = EffectTarget::Kind::Card;
        target.mName = card->mRealType;
        // The owner test comes first because a card without an owner is also not the local
        // owner's, and would otherwise count as the opponent's.
        target.mIsOpponentCard = card->mHasOwner && !card->mOwnedByLocalOwner;
    } else if (auto location = reader.Location(propertyID, reader.OwnerID(), reader.EnemyID())) {
        target.mKind = EffectTarget::Kind::ScenePile;
        target.mName = location->mSceneNameID;
    }
    return target;
}

PALACE_REGISTER_COMPONENT(VSGameManagerComponent, "VSGameManagerComponent")
PALACE_REGISTER_COMPONENT(VSHoldSkillEffectComponent, "VSHoldSkillEffectComponent")

} // namespace PalaceClient::VS
