#pragma once

#include <string>

#include "engine/actions/ActionContent.h"
#include "engine/actions/BroadCastOnlyAction.h"

namespace GameplayEngine {
namespace Actions {

// Shows or clears the highlight of a component on every seat. Any component handles it in its base
// handling: it takes the flag as its highlighted state and marks itself for a render update.
// Content: {"mIsHighlighted": flag}; an action whose flag was never set carries 0.
class HighlightAction : public ContentAction<BroadCastOnlyAction> {
public:
    // The target is the highlighted component.
    HighlightAction(const std::string& targetID, IGameplayInstance* instance);
    ~HighlightAction() override;

    void Init(bool isHighlighted);

    bool mIsHighlighted = false;

protected:
    void Content(ContentIO& io) override;
};

} // namespace Actions
} // namespace GameplayEngine
