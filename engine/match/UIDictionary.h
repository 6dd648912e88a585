#pragma once

#include <string>

namespace GameplayEngine {

// The screen's binding of its views to engine components by property ID. The engine only declares it:
// the table scenes implement it over their widgets, and tests implement it with a recording fake. The
// render pass calls it on the main thread.
class UIDictionary {
public:
    virtual ~UIDictionary() = default;

    // Whether the match's views have all been created and bound; before that, updates are dropped.
    virtual bool IsGameplayUIInitFinish() const = 0;
    // Lets the view bound to the property ID read its component and redraw (its ApplyChanges). An ID
    // with no bound view does nothing.
    virtual void ApplyChangesToUIComponent(const std::string& propertyID) = 0;
};

} // namespace GameplayEngine
