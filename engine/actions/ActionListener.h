#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/EngineActionBase.h"
#include "engine/foundation/GameBaseObject.h"

namespace GameplayEngine {

class ComponentBase;

// The components that must also learn of actions addressed to others register here as listeners of an
// action class. Listening is by exact class: a listener of a base class hears none of its subclasses.
// One registry per gameplay instance (inside its EngineActionQueueManager); all registries share one
// process-wide lock, so the registries of a client instance and of its computer-player instances never
// change at the same time.
//
// The registry does not own the listening components: a component removes itself before it goes away.
class ActionListener : public GameBaseObject {
public:
    // The listeners of one action class: property ID -> component, in the order they were added.
    class ComponentListenerMap {
    public:
        // True when the property ID was free (or already held by this very component).
        enum class AddResult { Added, AlreadyThere, TakenByOther };
        AddResult Add(ComponentBase* component);
        enum class RemoveResult { Removed, OtherComponent, NotRegistered };
        RemoveResult Remove(ComponentBase* component);
        bool Contains(const std::string& propertyID, const ComponentBase* component) const;
        bool Empty() const { return mRegisteredComponent.empty(); }

        std::vector<std::pair<std::string, ComponentBase*>> mRegisteredComponent;
    };

    explicit ActionListener(IGameplayInstance* instance);
    ~ActionListener() override;

    // Registers the component as a listener of the class. The same component again changes nothing; a
    // different component under a property ID that is still registered for the class is refused with
    // QVException "Prev {0} is not unregistered, check your game flow!".
    void AddListener(const std::string& actionClass, ComponentBase* component);
    // Removes the component from the class's listeners; removing twice, or removing a component that is
    // not the one registered under its ID, only logs.
    void RemoveListener(const std::string& actionClass, ComponentBase* component);

    // Hands the action to every listener of its exact class whose property ID differs from the action's
    // target, in the order they were added. The listeners are copied first, so a listener may add or
    // remove listeners while it handles the action: one added during the pass is not called in it, and
    // one removed during the pass is no longer called in it (it may be gone by then).
    void HandleAction(const Actions::EngineActionPtr& action);

    // Empties the registry.
    void SelfDelete();

    // Whether the component listens to the class; the classes that have at least one listener.
    bool IsListening(const std::string& actionClass, const ComponentBase* component) const;
    std::vector<std::string> GetListenedClasses() const;

    // The one lock of every instance's registry.
    static std::mutex& ListenerDictLock();

private:
    void LogDebug(const std::string& text) const;
    void LogError(const std::string& text) const;

    // Action class -> its listeners; a class has an entry only while at least one component listens.
    std::map<std::string, ComponentListenerMap> mRegisteredListener;
};

} // namespace GameplayEngine
