#pragma once

#include <memory>
#include <string>

#include "engine/turns/controls/SelectCardOKButton.h"

namespace GameplayEngine {

// Presents (discards) the one card the owner selected in the Classic present phase. It is shown while a
// card is selected and disabled when that card may not be presented, either because it is not
// discardable or because one of its hold skills forbids it.
class PresentCardButton : public SelectCardOKButton {
public:
    PresentCardButton(const std::string& id, IGameplayInstance* instance);

    void HandleAction(const std::shared_ptr<Actions::EngineActionBase>& action) override;

protected:
    // The selected card's discard, sent to every client; then the button is deactivated. Without a
    // selected card nothing is sent.
    void OnClickImpl() override;
};

} // namespace GameplayEngine
