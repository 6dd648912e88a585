/*
 * Keeps a list of interested components for each action class name and hands an action to them in
 * the order they registered. The lists hold plain pointers and own nothing, so a component must be
 * removed before it is destroyed. One mutex, shared by all ActionListener objects, guards the
 * lists; it is held for lookups and changes, but not while logging, throwing or calling a
 * component. HandleAction therefore walks a copy and looks again before each call, so a removal
 * during the pass takes effect.
 */
#include "engine/actions/ActionListener.h"

#include <algorithm>

#include "engine/foundation/ComponentBase.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"

namespace GameplayEngine {

// ---- ComponentListenerMap ----

ActionListener::ComponentListenerMap::AddResult
ActionListener::ComponentListenerMap::Add(ComponentBase* component) {
    const std::string& id = component->GetPropertyID();
    // An ID stands for one component per list. Adding the same component again leaves its single
    // entry; another component under that ID is turned away and the first stays.
    for (const auto& [registeredID, registered] : mRegisteredComponent) {
        if (registeredID == id) {
            return registered == component ? AddResult::AlreadyThere : AddResult::TakenByOther;
        }
    }
    // The ID is copied now, while Remove searches by the ID the component has then, so it must not
    // change in between.
    mRegisteredComponent.emplace_back(id, component);
    return AddResult::Added;
}

ActionListener::ComponentListenerMap::RemoveResult
ActionListener::ComponentListenerMap::Remove(ComponentBase* component) {
    const std::string& id = component->GetPropertyID();
    auto found = std::find_if(mRegisteredComponent.begin(), mRegisteredComponent.end(),
                              [&id](const auto& entry) { return entry.first == id; });
    if (found == mRegisteredComponent.end()) {
        return RemoveResult::NotRegistered;
    }
    // Example: A registers as "Card_3" and is removed, B registers under that ID, then A is
    // removed again. The entry is now B's and stays.
    if (found->second != component) {
        return RemoveResult::OtherComponent;
    }
    mRegisteredComponent.erase(found);
    return RemoveResult::Removed;
}

bool ActionListener::ComponentListenerMap::Contains(const std::string& propertyID,
                                                    const ComponentBase* component) const {
    return std::any_of(mRegisteredComponent.begin(), mRegisteredComponent.end(), [&](const auto& entry) {
        // The pointer is compared but not followed, so it may belong to a component that is
        // already destroyed.
        return entry.first == propertyID && entry.second == component;
    });
}

// ---- ActionListener ----

ActionListener::ActionListener(IGameplayInstance* instance) : GameBaseObject(instance) {}

ActionListener::~ActionListener() = default;

std::mutex& ActionListener::ListenerDictLock() {
    // A std::mutex is not recursive: code that holds it must not call a method here that locks it
    // again.
    static std::mutex lock;
    return lock;
}

void ActionListener::LogDebug(const std::string& text) const {
    if (GPLogger* logger = mBaseGame != nullptr ? GELogger() : nullptr) {
        logger->Debug(text);
    } else {
        QVLogger::Debug(text);
    }
}

void ActionListener::LogError(const std::string& text) const {
    if (GPLogger* logger = mBaseGame != nullptr ? GELogger() : nullptr) {
        logger->Error(text);
    } else {
        QVLogger::Error(text);
    }
}

void ActionListener::AddListener(const std::string& actionClass, ComponentBase* component) {
    if (component == nullptr) {
        throw QVException("AddListener: no component given for " + actionClass);
    }
    LogDebug("Add actionlistener: " + actionClass);
    ComponentListenerMap::AddResult result;
    {
        std::lock_guard lock(ListenerDictLock());
        // Creates the class entry on first use. A refusal leaves no empty entry behind, because
        // TakenByOther needs one that already has a component.
        result = mRegisteredListener[actionClass].Add(component);
    }
    LogDebug("Add component: " + component->GetClassName());
    if (result == ComponentListenerMap::AddResult::TakenByOther) {
        // Raised outside the registry lock: constructing the exception logs and flushes.
        throw QVException(QVLogger::FormatText("Prev {0} is not unregistered, check your game flow!",
                                               component->GetPropertyID()));
    }
}

void ActionListener::RemoveListener(const std::string& actionClass, ComponentBase* component) {
    if (component == nullptr) {
        return;
    }
    LogDebug("Remove actionlistener: " + actionClass);
    // Tells a class without listeners from a list that lacks this component; each gets its own log
    // line after the lock is released.
    bool hadClass = false;
    ComponentListenerMap::RemoveResult result = ComponentListenerMap::RemoveResult::NotRegistered;
    {
        std::lock_guard lock(ListenerDictLock());
        auto found = mRegisteredListener.find(actionClass);
        if (found != mRegisteredListener.end()) {
            hadClass = true;
            result = found->second.Remove(component);
            // Dropping an empty list keeps GetListenedClasses to classes that have listeners.
            if (found->second.Empty()) {
                mRegisteredListener.erase(found);
            }
        }
    }
    if (!hadClass) {
        LogDebug(QVLogger::FormatText("{0} has already been removed from {1}'s listener",
                                      component->GetPropertyID(), actionClass));
        return;
    }
    LogDebug("Remove component: " + component->GetClassName());
    switch (result) {
    case ComponentListenerMap::RemoveResult::Removed:
        break;
    case ComponentListenerMap::RemoveResult::OtherComponent:
        LogError(QVLogger::FormatText(
            "Component {0} ref mis match, might be calling RemoveListener() too late, check your game flow!",
            component->GetPropertyID()));
        break;
    case ComponentListenerMap::RemoveResult::NotRegistered:
        LogDebug(
            QVLogger::FormatText("{0} has already been removed from listener", component->GetPropertyID()));
        break;
    }
}

void ActionListener::HandleAction(const Actions::EngineActionPtr& action) {
    if (!action) {
        return;
    }
    const std::string actionClass = action->GetClassName();
    std::vector<std::pair<std::string, ComponentBase*>> listeners;
    {
        std::lock_guard lock(ListenerDictLock());
        auto found = mRegisteredListener.find(actionClass);
        if (found == mRegisteredListener.end()) {
            return;
        }
        // Calling components under the lock would deadlock once one of them adds or removes a
        // listener, so the pass uses a copy. A component that registers during the pass is not in
        // it and misses this action.
        listeners = found->second.mRegisteredComponent;
    }
    for (const auto& [propertyID, component] : listeners) {
        if (propertyID == action->mTargetID) {
            // The target has had the action already.
            continue;
        }
        {
            // A listener removed by an earlier one during this pass may already be gone.
            std::lock_guard lock(ListenerDictLock());
            // Searched afresh, because the class entry may have been erased since and the earlier
            // iterator would be invalid.
            auto found = mRegisteredListener.find(actionClass);
            if (found == mRegisteredListener.end() || !found->second.Contains(propertyID, component)) {
                continue;
            }
        }
        component->HandleAction(action);
    }
}

void ActionListener::SelfDelete() {
    std::lock_guard lock(ListenerDictLock());
    // A HandleAction pass under way finds no entry after this and skips its remaining listeners.
    // The components themselves are not touched.
    mRegisteredListener.clear();
}

bool ActionListener::IsListening(const std::string& actionClass, const ComponentBase* component) const {
    std::lock_guard lock(ListenerDictLock());
    auto found = mRegisteredListener.find(actionClass);
    return found != mRegisteredListener.end() &&
           std::any_of(found->second.mRegisteredComponent.begin(), found->second.mRegisteredComponent.end(),
                       [component](const auto& entry) { return entry.second == component; });
}

std::vector<std::string> ActionListener::GetListenedClasses() const {
    // The names are copied under the lock, so the caller can walk them freely, though the registry
    // may have changed by then.
    std::lock_guard lock(ListenerDictLock());
    std::vector<std::string> classes;
    for (const auto& [actionClass, listeners] : mRegisteredListener) {
        classes.push_back(actionClass);
    }
    return classes;
}

} // namespace GameplayEngine
