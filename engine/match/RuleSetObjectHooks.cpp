/*
 * Passes each build or apply request for a received action to the hooks installed before it,
 * forming a chain in which a rule set overrides just the steps it handles. The static helpers
 * serve those overrides: they find the manager of an instance, name the owner's phase and turn a
 * card record into JSON. The chain is fixed at construction and shares ownership of its next link.
 */
#include "engine/match/RuleSetObjectHooks.h"

#include <nlohmann/json.hpp>

#include "engine/actions/ActionContent.h"
#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"
#include "engine/turns/TurnPhaseBase.h"

namespace GameplayEngine {

// A null predecessor is replaced by plain ActionObjectHooks, so mPrevious is set from here on and
// the forwarding methods call through it without a check.
RuleSetObjectHooks::RuleSetObjectHooks(std::shared_ptr<Actions::ActionObjectHooks> previous)
    : mPrevious(previous != nullptr ? std::move(previous) : std::make_shared<Actions::ActionObjectHooks>()) {}

void RuleSetObjectHooks::BuildMatchInit(Actions::MatchInitAction& action) {
    mPrevious->BuildMatchInit(action);
}

void RuleSetObjectHooks::BuildAddedCards(Actions::AddCardAction& action) {
    mPrevious->BuildAddedCards(action);
}

void RuleSetObjectHooks::BuildHiddenCard(Actions::HideCardAction& action) {
    mPrevious->BuildHiddenCard(action);
}

void RuleSetObjectHooks::ApplyReveal(Actions::RevealPlayerCardResultAction& action) {
    mPrevious->ApplyReveal(action);
}

void RuleSetObjectHooks::ApplyRectifyResult(Actions::RectifyResultAction& action) {
    mPrevious->ApplyRectifyResult(action);
}

void RuleSetObjectHooks::CheckFinalReward(Actions::VSSceneFinalRewardAction& action) {
    mPrevious->CheckFinalReward(action);
}

// The question is forwarded like the actions are; an override that answers for its own instances
// can use OwnerPhaseName and leave the others to Previous().
std::string RuleSetObjectHooks::GetOwnerCurrentPhaseName(IGameplayInstance* instance) {
    return mPrevious->GetOwnerCurrentPhaseName(instance);
}

std::string RuleSetObjectHooks::GetMatchStatsJson(IGameplayInstance* instance) {
    return mPrevious->GetMatchStatsJson(instance);
}

nlohmann::ordered_json RuleSetObjectHooks::CardJsonOf(const Actions::CardObjectInfo& info) {
    // The record's own JSON counts only when it is an object. Any other kind is passed over and
    // the JSON is built from the record's fields.
    if (!info.mCardJson.IsNull() && info.mCardJson.Get().is_object()) {
        return info.mCardJson.Get();
    }
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // A record without card info and with index 7 becomes {"Type": "DefaultCard", "Level": 1,
    // "Index": 7}. With card info, type and level come from it, while the index comes from the
    // record in both cases.
    data["Type"] = info.mCardInfo != nullptr ? CardClassShortName(info.mCardInfo->mCardType)
                                             : std::string("DefaultCard");
    data["Level"] = info.mCardInfo != nullptr ? info.mCardInfo->mLevel : 1;
    data["Index"] = info.mCardIndex;
    return data;
}

GameplayManagerBase* RuleSetObjectHooks::ManagerOf(IGameplayInstance* instance) {
    // The registry is tested before the manager is asked for, so an instance without one yields
    // null and callers need a single null check.
    return instance != nullptr && instance->GetKeyDictHandler() != nullptr ? instance->GetGameplayManager()
                                                                           : nullptr;
}

std::string RuleSetObjectHooks::OwnerPhaseName(IGameplayInstance* instance) {
    // Each link may be missing: no instance, no manager, no owner or no current phase. Each step
    // passes null on, so one test at the end covers them all.
    GameplayManagerBase* manager = ManagerOf(instance);
    PlayerBase* owner = manager != nullptr ? manager->GetOwner() : nullptr;
    PlayerBase::PhasePtr phase = owner != nullptr ? owner->GetCurrentPhase() : nullptr;
    if (phase == nullptr) {
        return {};
    }
    std::string name = phase->GetClassName();
    // Only the part after the last dot is kept, so "A.B.DrawPhase" gives "DrawPhase"; a name
    // without a dot is returned whole.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

} // namespace GameplayEngine
