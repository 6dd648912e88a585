#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/ClassicCardBaseInfo.h"

namespace GameplayEngine {

class IGameplayInstance;
class PlayerBase;
class ScenePileBase;

namespace Cards {
class CardBase;
}

// The Classic present-card phase's choice: the card to present, or null to end the turn.
struct ClassicPresentChoice {
    Cards::CardBase* mCardToPresent = nullptr;
};

// The Classic informer's choice: whom to inform on and which category to name.
struct InformerTargetChoice {
    PlayerBase* mTargetPlayer = nullptr;
    CategoryName mTargetCategory = CategoryName::UnknownCat;
};

// The VS present-card phase's choice. Without a placement the seat seizes power (or ends the turn); with
// one it plays the first placement (its card and scene may be null when the core placed nothing there).
struct VSPresentChoice {
    bool mHasPlacement = false;
    Cards::CardBase* mCardToPresent = nullptr;
    ScenePileBase* mTargetScenePile = nullptr;
};

// What the computer-supported phases ask of the decision core. The match manager owns one (made by the
// factory the decision core installs from engine/ai/), so phases and the match reach the core only through
// this interface. Every call runs on the phase's computer-support thread and reads the match under the
// engine-state lock, released while the core evaluates. An empty result means "no choice": the phase then
// makes its plain computer-support move.
class IPhaseDecisions {
public:
    virtual ~IPhaseDecisions() = default;

    // The Classic present-card phase (combo switch on).
    virtual std::optional<ClassicPresentChoice> ChooseClassicPresent(PlayerBase* owner) = 0;
    // The Classic informer start, among the candidates the phase lists (the open categories per
    // targetable opponent).
    virtual std::optional<InformerTargetChoice>
    ChooseInformerTarget(PlayerBase* owner, const std::vector<InformerTargetChoice>& candidates) = 0;
    // The VS present-card phase over the presentable cards and the scene piles.
    virtual std::optional<VSPresentChoice> ChooseVSPresent(PlayerBase* owner,
                                                           const std::vector<Cards::CardBase*>& cards,
                                                           const std::vector<ScenePileBase*>& piles,
                                                           bool isCountDown) = 0;

    using Factory = std::function<std::unique_ptr<IPhaseDecisions>(IGameplayInstance* instance)>;
    // The decision core installs its factory once, from a static initialiser (the engine is linked whole).
    static void InstallFactory(Factory factory);
    // A fresh decision core for the instance; raises QVException when no factory is installed.
    static std::unique_ptr<IPhaseDecisions> Make(IGameplayInstance* instance);
    // The decisions of the instance's match manager; for a manager without them (a test manager), a
    // core of the moment made here (the core keeps no state between calls). The call runs inside.
    static void With(IGameplayInstance* instance, const std::function<void(IPhaseDecisions&)>& call);
};

} // namespace GameplayEngine
