/*
 * Turns the state of a match into candidate lists for three kinds of phase, has the decision core
 * pick one and translates the pick into the plain choice structures of IPhaseDecisions. The static
 * helpers build their list under the engine-state lock, release it, and then call Choose, which
 * finds the core through the instance's match manager. AIClientPhaseDecisions owns that core and
 * wraps the helpers; a factory installed at program start creates it.
 */
#include "engine/ai/AIPhaseChoices.h"

#include <mutex>

#include "engine/ai/AIClientManager.h"
#include "engine/ai/VSPresentCandidates.h"
#include "engine/cards/CardBase.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/foundation/QVException.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/turns/PlayerBase.h"

namespace GameplayEngine {

namespace {

// Presenting nothing is a candidate while the hand holds at most this many cards.
constexpr int MAX_HAND_TO_PRESENT_NOTHING = 3;

// The lock lasts as long as the returned guard, so the caller must keep it in a named variable; a
// discarded result would unlock at once.
EngineStateGuard LockEngineState(IGameplayInstance* instance) {
    return EngineStateGuard(instance);
}

} // namespace

const std::vector<CategoryName>& AIPhaseChoices::InformerCategories() {
    // The order here is the order of the candidates, and the core admits invalid scores and draws
    // its coins in list order, so reordering can change which move is chosen.
    static const std::vector<CategoryName> categories{CategoryName::SlaveCat, CategoryName::OfficialCat,
                                                      CategoryName::MilitaryCat, CategoryName::RoyalCat};
    return categories;
}

// Call this without holding the engine-state lock, since the evaluation starts in here. It blocks
// until the choice is made, and an exception from an evaluation passes through.
ACDecisionPtr AIPhaseChoices::Choose(PlayerBase* owner, const std::vector<ACDecisionPtr>& candidates,
                                     IGameplayInstance* instance) {
    GameplayManagerBase* manager = instance != nullptr ? instance->GetGameplayManager() : nullptr;
    AIClientManager* core = CoreOf(manager);
    if (core == nullptr) {
        // A manager without a core (a test manager): a core of the moment serves, it keeps no state.
        AIClientManager temporary(instance);
        return temporary.MakeDecision(owner, candidates);
    }
    return core->MakeDecision(owner, candidates);
}

std::vector<ACDecisionPtr> AIPhaseChoices::ClassicPresentCandidates(PlayerBase* owner,
                                                                    IGameplayInstance* instance) {
    std::vector<ACDecisionPtr> candidates;
    if (owner == nullptr) {
        return candidates;
    }
    auto guard = LockEngineState(instance);
    for (Cards::CardBase* card : owner->GetSortedCardList()) {
        if (card != nullptr && card->GetIsDiscardable()) {
            candidates.push_back(std::make_shared<ACPresentCardDecision>(card, owner, instance));
        }
    }
    // The limit looks at the whole hand, not at the discardable cards. A hand of 3 with 2
    // discardable cards gives 3 candidates, while a hand of 5 with none gives an empty list and
    // therefore no choice.
    if (owner->GetHandCardCount() <= MAX_HAND_TO_PRESENT_NOTHING) {
        candidates.push_back(std::make_shared<ACPresentCardDecision>(nullptr, owner, instance));
    }
    return candidates;
}

std::shared_ptr<ACPresentCardDecision> AIPhaseChoices::ChooseClassicPresent(PlayerBase* owner,
                                                                            IGameplayInstance* instance) {
    // The guard lives inside ClassicPresentCandidates, so the lock is already released when Choose
    // runs on the next line.
    const std::vector<ACDecisionPtr> candidates = ClassicPresentCandidates(owner, instance);
    return std::dynamic_pointer_cast<ACPresentCardDecision>(Choose(owner, candidates, instance));
}

std::vector<ACDecisionPtr> AIPhaseChoices::InformerCandidates(PlayerBase* owner,
                                                              IGameplayInstance* instance) {
    std::vector<ACDecisionPtr> candidates;
    if (owner == nullptr) {
        return candidates;
    }
    auto guard = LockEngineState(instance);
    // All categories of one opponent come before the next opponent; two opponents and the four
    // categories make 8 candidates.
    for (PlayerBase* opponent : owner->GetAllTargetableOpponents()) {
        for (CategoryName category : InformerCategories()) {
            candidates.push_back(
                std::make_shared<ACInformerStartDecision>(opponent, category, owner, instance));
        }
    }
    return candidates;
}

std::shared_ptr<ACInformerStartDecision> AIPhaseChoices::ChooseInformerTarget(PlayerBase* owner,
                                                                              IGameplayInstance* instance) {
    const std::vector<ACDecisionPtr> candidates = InformerCandidates(owner, instance);
    return std::dynamic_pointer_cast<ACInformerStartDecision>(Choose(owner, candidates, instance));
}

std::shared_ptr<ACVSPresentCardDecision>
AIPhaseChoices::ChooseVSPresent(PlayerBase* owner, const std::vector<Cards::CardBase*>& cards,
                                const std::vector<ScenePileBase*>& piles, bool isCountDown,
                                IGameplayInstance* instance) {
    // Declared outside the block so that the list outlives the guard: the search reads the match
    // under the lock, and the block's end releases it before Choose.
    std::vector<ACDecisionPtr> candidates;
    {
        auto guard = LockEngineState(instance);
        candidates = VSPresentCardSearch::MakeDecisions(cards, piles, owner, isCountDown, instance);
    }
    return std::dynamic_pointer_cast<ACVSPresentCardDecision>(Choose(owner, candidates, instance));
}

// Gives null for a null manager, for one without phase decisions and for one whose decisions are
// of another type. The core belongs to those decisions, so the pointer must not be kept beyond
// their life.
AIClientManager* AIPhaseChoices::CoreOf(const GameplayManagerBase* manager) {
    auto* decisions =
        dynamic_cast<AIClientPhaseDecisions*>(manager != nullptr ? manager->GetPhaseDecisions() : nullptr);
    return decisions != nullptr ? &decisions->Core() : nullptr;
}

// ---- the phase decisions a match manager owns ----

AIClientPhaseDecisions::AIClientPhaseDecisions(IGameplayInstance* instance)
    : mInstance(instance), mCore(std::make_unique<AIClientManager>(instance)) {}

AIClientPhaseDecisions::~AIClientPhaseDecisions() = default;

std::optional<ClassicPresentChoice> AIClientPhaseDecisions::ChooseClassicPresent(PlayerBase* owner) {
    const std::shared_ptr<ACPresentCardDecision> decision =
        AIPhaseChoices::ChooseClassicPresent(owner, mInstance);
    if (!decision) {
        return std::nullopt;
    }
    // The card may be null here, which means presenting nothing; that differs from the empty
    // optional above, which means no choice was made.
    return ClassicPresentChoice{decision->mCardToPresent};
}

std::optional<InformerTargetChoice>
AIClientPhaseDecisions::ChooseInformerTarget(PlayerBase* owner,
                                             const std::vector<InformerTargetChoice>& candidates) {
    // Returning before the core is called also leaves the match generator untouched, whereas
    // MakeDecision draws a number even for an empty list.
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<ACDecisionPtr> decisions;
    {
        auto guard = LockEngineState(mInstance);
        for (const InformerTargetChoice& candidate : candidates) {
            decisions.push_back(std::make_shared<ACInformerStartDecision>(
                candidate.mTargetPlayer, candidate.mTargetCategory, owner, mInstance));
        }
    }
    // The candidates come from the caller instead of InformerCandidates, and the core is this
    // object's own, not one looked up through the match manager.
    const ACDecisionPtr chosen = mCore->MakeDecision(owner, decisions);
    auto informer = std::dynamic_pointer_cast<ACInformerStartDecision>(chosen);
    // Null is a regular answer and passes. Only a decision of a different type trips this, which
    // the cast alone would turn silently into "no choice".
    QVException::ASSERT(chosen == nullptr || informer != nullptr,
                        "Informer support got another kind of decision");
    if (!informer) {
        return std::nullopt;
    }
    return InformerTargetChoice{informer->mTargetPlayer, informer->mTargetCategory};
}

std::optional<VSPresentChoice>
AIClientPhaseDecisions::ChooseVSPresent(PlayerBase* owner, const std::vector<Cards::CardBase*>& cards,
                                        const std::vector<ScenePileBase*>& piles, bool isCountDown) {
    const std::shared_ptr<ACVSPresentCardDecision> decision =
        AIPhaseChoices::ChooseVSPresent(owner, cards, piles, isCountDown, mInstance);
    if (!decision) {
        return std::nullopt;
    }
    VSPresentChoice choice;
    // An empty sequence is still a choice and is returned without a placement. Of a longer
    // sequence only the first placement is handed on, so a planned run of three placements yields
    // one here.
    if (!decision->mCardPresentList.empty()) {
        choice.mHasPlacement = true;
        choice.mCardToPresent = decision->mCardPresentList.front().mCardToPresent;
        choice.mTargetScenePile = decision->mCardPresentList.front().mTargetScenePile;
    }
    return choice;
}

namespace {

// The initializer runs for its side effect while static objects are set up, and the value is never
// read. The factory gives each instance its own phase decisions and thus its own core.
[[maybe_unused]] const bool gPhaseDecisionsInstalled = [] {
    IPhaseDecisions::InstallFactory(
        [](IGameplayInstance* instance) { return std::make_unique<AIClientPhaseDecisions>(instance); });
    return true;
}();

} // namespace

} // namespace GameplayEngine
