#pragma once

#include <string>

#include "engine/foundation/ComponentBase.h"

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
    // The render pass's call for each changed component, made inside the pass that holds the engine-state
    // lock: the binding hands the view its component read-only, and the view writes engine state only
    // through UICommands. The default hands the component's property ID to the call above, for a binding
    // whose views still look their component up by ID.
    virtual void ApplyChangesToView(const ComponentBase& component) {
        ApplyChangesToUIComponent(component.GetPropertyID());
    }
};

} // namespace GameplayEngine
