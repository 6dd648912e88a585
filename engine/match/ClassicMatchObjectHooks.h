#pragma once

#include <string>

#include "engine/match/RuleSetObjectHooks.h"

namespace GameplayEngine {

// The Classic match's builders for what received actions carry: the seats with their hands of a match
// set-up or reconnect, the cards an added-card action deals or hands over, the starter's face-down hidden
// card, the hands a reveal turns face up and the cards a Rectify result discards. They act only in instances
// run by a Classic manager; in any other instance they hand the action to the hooks that were installed
// before them, so the VS rules (or the plain hooks the action layer's own tests use) keep working.
class ClassicMatchObjectHooks : public RuleSetObjectHooks {
public:
    using RuleSetObjectHooks::RuleSetObjectHooks;

    // Installs the Classic hooks once per process, over whatever was installed before.
    static void InstallOnce();

    void BuildMatchInit(Actions::MatchInitAction& action) override;
    void BuildAddedCards(Actions::AddCardAction& action) override;
    void BuildHiddenCard(Actions::HideCardAction& action) override;
    void ApplyReveal(Actions::RevealPlayerCardResultAction& action) override;
    void ApplyRectifyResult(Actions::RectifyResultAction& action) override;
    std::string GetOwnerCurrentPhaseName(IGameplayInstance* instance) override;
};

} // namespace GameplayEngine
