#pragma once

namespace GameplayEngine {

// A dialog from whose target the owner picks cards; its OK button asks it how many cards can be picked
// at most, so that a target holding fewer cards than the button's limit can still be confirmed.
class ISelectCardFromTargetDialog {
public:
    virtual ~ISelectCardFromTargetDialog() = default;

    // The number of cards that can be picked from the current target; not positive without one.
    virtual int GetSelectableCardCount() = 0;
};

} // namespace GameplayEngine
