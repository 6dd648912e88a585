/*
 * Registers one static component in a second instance's registry under its own property ID. Both
 * pointers are dereferenced at once, so neither may be null.
 */
#include "engine/foundation/ComponentProxy.h"

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {

ComponentProxy::ComponentProxy(IGameplayInstance* proxyInstance, ComponentBase* staticComponent)
    : GameBaseObject(proxyInstance), mProxyInstance(proxyInstance), mStaticComponent(staticComponent) {
    QVException::ASSERT(staticComponent->GetIsStatic(), "Only use static component for ComponentProxy");
    KeyDictHandler* registry = proxyInstance->GetKeyDictHandler();
    registry->Register(staticComponent->propertyID, staticComponent);
    // Only a registry other than the component's home one is recorded as a proxy registry.
    if (registry != staticComponent->GetHomeRegistry()) {
        staticComponent->AddProxyRegistry(registry);
    }
}

} // namespace GameplayEngine
