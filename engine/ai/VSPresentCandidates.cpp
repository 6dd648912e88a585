/*
 * Runs the generic present search on live cards and scene piles. Cards are reduced to HP, class
 * and level for ranking, the card and pile pairs found become placement infos, and each list of
 * those becomes one decision. No state is kept between calls, so the case budget setting is read
 * for each search.
 */
#include "engine/ai/VSPresentCandidates.h"

#include <memory>

#include "engine/cards/CardBase.h"
#include "engine/cards/ScenePileBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/SettingsReader.h"

namespace GameplayEngine {

VSPresentCardFacts VSPresentCardSearch::FactsOf(Cards::CardBase* card) {
    VSPresentCardFacts facts;
    // A null card yields HP 0, an empty class name and level 0, so it sorts below any card with
    // positive HP.
    if (card == nullptr) {
        return facts;
    }
    int hp = 0;
    card->GetCardHP(hp);
    facts.mCurrentHP = hp;
    facts.mClassName = card->GetRealType();
    facts.mLevel = card->GetCardLevel();
    return facts;
}

std::vector<std::vector<VSCardPresentInfo>>
VSPresentCardSearch::GetPendingPresentCardLists(const std::vector<Cards::CardBase*>& cards,
                                                const std::vector<ScenePileBase*>& piles,
                                                IGameplayInstance* instance) {
    GPLogger* logger = instance != nullptr ? instance->GetLogger() : nullptr;
    // The setting is only an upper bound: at 18, two cards on two piles give min(18, 2 * 2 * 3 +
    // 1) = 13.
    Search search(
        &VSPresentCardSearch::FactsOf,
        SettingsReader::GetInt("AI_VS_PRESENT_CASE_COUNT", Search::DEFAULT_CASE_COUNT),
        [logger](bool isDebug, const std::string& text) {
            if (logger == nullptr) {
                return;
            }
            if (isDebug) {
                logger->Debug(text);
            } else {
                logger->Info(text);
            }
        },
        [](const Search::Placement& placement) {
            return VSCardPresentInfo(placement.first, placement.second).GetDebugInfo();
        });
    std::vector<std::vector<VSCardPresentInfo>> result;
    // An empty sequence becomes an empty list, so the order and count of the candidates are kept.
    for (const Search::Sequence& sequence : search.GetPendingPresentCardLists(cards, piles)) {
        std::vector<VSCardPresentInfo> placements;
        for (const auto& [card, pile] : sequence) {
            placements.emplace_back(card, pile);
        }
        result.push_back(std::move(placements));
    }
    return result;
}

std::vector<ACDecisionPtr> VSPresentCardSearch::MakeDecisions(const std::vector<Cards::CardBase*>& cards,
                                                              const std::vector<ScenePileBase*>& piles,
                                                              PlayerBase* owner, bool isCountDown,
                                                              IGameplayInstance* instance) {
    std::vector<ACDecisionPtr> decisions;
    // The reference is non-const so that each list can be moved into its decision; the returned
    // vector lives until the loop ends.
    for (std::vector<VSCardPresentInfo>& placements : GetPendingPresentCardLists(cards, piles, instance)) {
        decisions.push_back(
            std::make_shared<ACVSPresentCardDecision>(std::move(placements), owner, isCountDown, instance));
    }
    return decisions;
}

} // namespace GameplayEngine
