#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/foundation/ComponentBase.h"

namespace GameplayEngine {

class IGameplayInstance;

namespace Actions {
class EngineActionBase;
}

// A map from property ID to component that keeps its insertion order, so that walks over it (the update
// loop, UnRegisterAll, the render list) come out the same on every run.
class OrderedComponentDict {
public:
    using Entry = std::pair<std::string, ComponentBase*>;

    bool Contains(const std::string& key) const { return mIndex.count(key) != 0; }
    // Null when the key is absent.
    ComponentBase* Find(const std::string& key) const;
    // False, and nothing changes, when the key is present.
    bool Add(const std::string& key, ComponentBase* component);
    bool Remove(const std::string& key);
    // Removes the key only when it maps to that component.
    bool RemoveIfSame(const std::string& key, const ComponentBase* component);
    // Removes every entry that maps to that component.
    void RemoveComponent(const ComponentBase* component);
    std::size_t Size() const { return mItems.size(); }
    bool Empty() const { return mItems.empty(); }
    void Clear();
    std::vector<Entry> Entries() const { return {mItems.begin(), mItems.end()}; }
    std::vector<ComponentBase*> Components() const;

private:
    std::list<Entry> mItems;
    std::unordered_map<std::string, std::list<Entry>::iterator> mIndex;
};

// The component registry of one gameplay instance (its GetKeyDictHandler). It finds components by
// property ID, delivers actions to them, collects the components that wait to be redrawn, and runs the
// update loop once per engine frame.
//
// Ownership. KeyDictHandler::Create<T>(args...) constructs a component (which registers itself) and hands
// it to the registry of the component's own instance, which keeps it alive until the registry itself is
// destroyed; SelfDelete and UnRegisterAll only take components out of the lookup. Components created
// otherwise are owned by whoever created them. The instance should call ReleaseOwnedComponents before it
// tears down the services that component destructors use (action queues, listeners), since destroying
// the registry frees the components it owns.
//
// Threads. Each of the three sets has a lock of its own. The registered-component map's lock is a leaf:
// it is held only for the map operation itself, never while another lock is taken or a component runs.
// The update-loop lock comes after a component's destructorLock and before the render lock; it is not
// held while the components' Update calls run (an Update may delete components, which takes their
// destructorLock), and changes made while a pass runs are deferred to its end instead.
// Steps that must see several components agree (the render pass, a computer-support thread reading a
// pile) take the instance's engine-state mutex around them, which comes before all of these.
class KeyDictHandler {
public:
    KeyDictHandler();
    ~KeyDictHandler();

    KeyDictHandler(const KeyDictHandler&) = delete;
    KeyDictHandler& operator=(const KeyDictHandler&) = delete;

    // Constructs a component and gives it to its instance's registry, which then owns it. Returns the
    // component, which stays valid until that registry is destroyed.
    template <class T, class... Args>
    static T* Create(Args&&... args) {
        static_assert(std::is_base_of_v<ComponentBase, T>, "only components are owned by the registry");
        ConstructingTypeScope scope(typeid(T));
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        if (KeyDictHandler* home = raw->GetHomeRegistry()) {
            home->Adopt(std::move(component));
        } else {
            // The component's instance has no registry; it cannot be found, so nothing would free it.
            return nullptr;
        }
        return raw;
    }

    // Takes ownership of a component whose home registry is this one. A component of another registry is
    // refused and freed.
    void Adopt(std::unique_ptr<ComponentBase> component);

    // Frees every component the registry owns, newest first. The registry stays usable.
    void ReleaseOwnedComponents();

    // Adds the pair. A taken key raises QVException "Static component {0} : {1} has already been
    // registered!" with the key and the class name of the component being registered.
    void Register(const std::string& key, ComponentBase* component);
    // Takes the component out of the registry, the update loop and the render set. An unregistered key
    // raises QVException "ID {0} has already been deleted!"; a key that names another object is left as
    // it is.
    void UnRegister(const std::string& key, ComponentBase* component, IGameplayInstance* instance);
    // SelfDelete on every registered component, in registration order; static components remain.
    void UnRegisterAll();

    // The component under the key. A missing key gives null with returnNullAsDefault, and otherwise
    // throws std::out_of_range (the lookup's own key-not-found failure).
    ComponentBase* GetRegisteredComponent(const std::string& key, bool returnNullAsDefault = false) const;
    // The component under the key as T, or null when it is missing or of another class.
    template <class T>
    T* GetComponent(const std::string& key) const {
        return dynamic_cast<T*>(GetRegisteredComponent(key, true));
    }
    bool IsRegistered(const std::string& key) const;
    std::size_t RegisteredComponentCount() const;
    // The registered property IDs in registration order.
    std::vector<std::string> RegisteredComponentIDs() const;

    // Delivers the action to the HandleAction of the component under targetID. An unknown target raises
    // QVException targetID + " does not exist in registeredPropertyDict. Timing is wrong!".
    void HandleAction(const std::string& targetID, const std::shared_ptr<Actions::EngineActionBase>& action);

    // The render-update set: a component is listed once however often it changed before the next pass.
    void AddToRenderUpdateComponentDict(const std::string& key, ComponentBase* component);
    void RemoveFromRenderUpdateComponentDict(const std::string& key);
    bool IsInRenderUpdateComponentDict(const std::string& key) const;
    std::size_t RenderUpdateComponentCount() const;
    // The components waiting to be redrawn, in the order they were marked; the set is emptied.
    std::vector<ComponentBase*> ExtractRenderUpdateComponentList();

    // The update loop. A component is in it once. Changes made while the loop runs (from inside an
    // Update or from another thread) take effect after the pass: a removed component is not updated
    // again in that pass, an added one is first updated on the next frame.
    void AddToUpdateLoopComponentDict(const std::string& key, ComponentBase* component);
    // Removes the key. A missing key raises QVException key + " does not exist in updateLoopComponentDict.
    // Timing is wrong!" with bSentinel, and is ignored without it.
    void RemoveFromUpdateLoopComponentDict(const std::string& key, bool bSentinel);
    bool IsInUpdateLoopComponentDict(const std::string& key) const;
    std::size_t UpdateLoopComponentCount() const;
    // Once per engine frame: Update on every component of the loop, in order; those that return true
    // leave the loop after the pass.
    void UpdateLoopComponentDict();

private:
    friend class ComponentBase;
    friend class ComponentProxy;

    // Lets a component's constructor name the class being created in its registration error.
    class ConstructingTypeScope {
    public:
        explicit ConstructingTypeScope(const std::type_info& type);
        ~ConstructingTypeScope();

    private:
        const std::type_info* mPrevious;
    };
    static const std::type_info* TakeConstructingType();

    // Register with the class name that a duplicate-key error should show.
    void RegisterNamed(const std::string& key, ComponentBase* component, const std::string& className);

    // Component bookkeeping, used by ComponentBase.
    void AttachHome(ComponentBase* component);
    // Called by a component's destructor: forgets every trace of it (registration when it is still the
    // registered object, set entries, ownership without freeing). Logs the unregistration when it was
    // still registered, as UnRegister does. Never throws.
    void ForgetDestroyedComponent(ComponentBase* component, IGameplayInstance* instance, bool unregister);
    // Drops a proxy entry of a component (no log); never throws.
    void DropProxyEntry(const std::string& key, ComponentBase* component);
    // Ends the update pass: applies the changes deferred during it, then lets go the components whose
    // Update asked to leave. Runs under updateLoopLock.
    void FinishUpdatePass();

    // registeredComponentDict and its leaf lock.
    mutable std::mutex mRegisteredLock;
    OrderedComponentDict registeredComponentDict;

    mutable std::recursive_mutex updateLoopLock;
    OrderedComponentDict updateLoopComponentDict;
    // Guarded by updateLoopLock.
    bool mUpdateLoopRunning = false;
    std::unordered_set<std::string> mDeferredRemovals;
    std::vector<OrderedComponentDict::Entry> mDeferredAdds;
    std::vector<OrderedComponentDict::Entry> mFinishedThisPass;
    // Keys added again during a pass while still in the set: a component that finished earlier in the
    // same pass stays for the next one instead of losing the add.
    std::unordered_set<std::string> mReaddedThisPass;

    mutable std::recursive_mutex renderDictLock;
    OrderedComponentDict needRenderUpdateComponentDict;

    // Ownership and the components whose home is this registry; a leaf lock.
    mutable std::mutex mOwnershipLock;
    std::uint64_t mNextOwnedSequence = 0;
    std::map<std::uint64_t, std::unique_ptr<ComponentBase>> mOwnedComponents;
    std::unordered_map<const ComponentBase*, std::uint64_t> mOwnedSequenceOf;
    std::unordered_set<ComponentBase*> mHomeComponents;
    std::atomic<bool> mTearingDown{false};
};

} // namespace GameplayEngine
