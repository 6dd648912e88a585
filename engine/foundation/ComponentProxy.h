#pragma once

#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class ComponentBase;

// Shares a static component with a second instance: the very same object is registered under its own
// property ID in the proxy instance's registry as well, so that actions and scripts addressed to it in
// either instance reach the one object. The component's own instance (mBaseGame) stays the one that
// created it.
//
// The share lasts as long as both the component and the proxy instance's registry: destroying either
// takes the entry away, so neither side is ever left holding a dangling pointer. The proxy object itself
// is only the record of the share and may be dropped at any time.
class ComponentProxy : public GameBaseObject {
public:
    // Sharing a component that is not static logs the assertion "Only use static component for
    // ComponentProxy" and shares it all the same.
    ComponentProxy(IGameplayInstance* proxyInstance, ComponentBase* staticComponent);

    IGameplayInstance* const mProxyInstance;
    ComponentBase* const mStaticComponent;
};

} // namespace GameplayEngine
