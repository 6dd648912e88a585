#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/ActionObjectHooks.h"

namespace GameplayEngine {

class GameplayManagerBase;

namespace Actions {
struct CardObjectInfo;
}

// What the Classic and the VS builders for received actions share. Each rule set's hooks act only in
// instances its own manager runs and hand everything else to the hooks installed before them, so both
// rule sets (and the plain hooks the action layer's own tests use) stack in one chain. Every operation
// here hands the action on unchanged; a rule set overrides those it builds itself.
class RuleSetObjectHooks : public Actions::ActionObjectHooks {
public:
    explicit RuleSetObjectHooks(std::shared_ptr<Actions::ActionObjectHooks> previous);

    void BuildMatchInit(Actions::MatchInitAction& action) override;
    void BuildAddedCards(Actions::AddCardAction& action) override;
    void BuildHiddenCard(Actions::HideCardAction& action) override;
    void ApplyReveal(Actions::RevealPlayerCardResultAction& action) override;
    void ApplyRectifyResult(Actions::RectifyResultAction& action) override;
    void CheckFinalReward(Actions::VSSceneFinalRewardAction& action) override;
    std::string GetOwnerCurrentPhaseName(IGameplayInstance* instance) override;
    std::string GetMatchStatsJson(IGameplayInstance* instance) override;

    // The card JSON of a card record as the card factory reads it: the record's own JSON when it carries
    // one, else its type (a face-down card without a record), level and index.
    static nlohmann::ordered_json CardJsonOf(const Actions::CardObjectInfo& info);

    // The instance's manager when the instance has a registry to build into; null otherwise.
    static GameplayManagerBase* ManagerOf(IGameplayInstance* instance);

protected:
    // The simple class name of the owner seat's current phase, or "" without one.
    static std::string OwnerPhaseName(IGameplayInstance* instance);
    // Installs the hooks of type Hooks over whatever was installed before, once per process.
    template <class Hooks>
    static void InstallOnceOver() {
        static std::once_flag once;
        std::call_once(once, [] {
            Actions::ActionObjectHooks::Install(std::make_shared<Hooks>(Actions::ActionObjectHooks::Get()));
        });
    }

    Actions::ActionObjectHooks& Previous() const { return *mPrevious; }

private:
    std::shared_ptr<Actions::ActionObjectHooks> mPrevious;
};

} // namespace GameplayEngine
