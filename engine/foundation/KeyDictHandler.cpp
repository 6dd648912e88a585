/*
 * Keeps components under string keys, frees the ones it owns and runs their Update calls. The
 * registered set, the update-loop set and the render set hold plain pointers, each under its own
 * lock, and ownership is tracked apart under mOwnershipLock. The components' own methods are
 * called with these locks released, since they may come back into the registry. Changes to the
 * update-loop set during a pass are collected and applied when it ends. ForgetDestroyedComponent
 * withdraws a dying component from this bookkeeping.
 */
#include "engine/foundation/KeyDictHandler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/Registry.h"

namespace GameplayEngine {

// ---------------------------------------------------------------------------------------------------
// OrderedComponentDict

ComponentBase* OrderedComponentDict::Find(const std::string& key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? nullptr : it->second->second;
}

// A key that is already present keeps its first component and its place in the order; the caller
// learns of it only through the result.
bool OrderedComponentDict::Add(const std::string& key, ComponentBase* component) {
    if (mIndex.count(key) != 0) {
        return false;
    }
    mItems.emplace_back(key, component);
    // The index stores an iterator into mItems, so the item must be in the list first. Lookups
    // then need no walk, while the list keeps the order of insertion.
    mIndex.emplace(key, std::prev(mItems.end()));
    return true;
}

bool OrderedComponentDict::Remove(const std::string& key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) {
        return false;
    }
    // The index entry holds the iterator being erased here, so it can go only afterwards.
    mItems.erase(it->second);
    mIndex.erase(it);
    return true;
}

// For callers whose key may have passed to another object: the entry goes only if it still holds
// this component.
bool OrderedComponentDict::RemoveIfSame(const std::string& key, const ComponentBase* component) {
    auto it = mIndex.find(key);
    if (it == mIndex.end() || it->second->second != component) {
        return false;
    }
    mItems.erase(it->second);
    mIndex.erase(it);
    return true;
}

// Compares pointers and not keys, so it walks the whole list and also finds a component stored
// under several keys.
void OrderedComponentDict::RemoveComponent(const ComponentBase* component) {
    for (auto it = mItems.begin(); it != mItems.end();) {
        if (it->second == component) {
            // The key is read from the list entry, so the index must be cleared before that entry
            // is erased.
            mIndex.erase(it->first);
            it = mItems.erase(it);
        } else {
            ++it;
        }
    }
}

void OrderedComponentDict::Clear() {
    mItems.clear();
    mIndex.clear();
}

std::vector<ComponentBase*> OrderedComponentDict::Components() const {
    std::vector<ComponentBase*> components;
    components.reserve(mItems.size());
    for (const auto& entry : mItems) {
        components.push_back(entry.second);
    }
    return components;
}

// ---------------------------------------------------------------------------------------------------
// Construction bookkeeping

namespace {
// One per thread, so components built on different threads at the same time do not see each
// other's type.
thread_local const std::type_info* tConstructingType = nullptr;
}

// Saves the type that was set before and restores it on exit, so scopes can be nested. If the
// outer type was already taken, the saved value is null and null is what comes back.
KeyDictHandler::ConstructingTypeScope::ConstructingTypeScope(const std::type_info& type)
    : mPrevious(tConstructingType) {
    tConstructingType = &type;
}

KeyDictHandler::ConstructingTypeScope::~ConstructingTypeScope() {
    tConstructingType = mPrevious;
}

// Read once: a component constructed directly inside another one's constructor must not borrow the
// outer class's name.
const std::type_info* KeyDictHandler::TakeConstructingType() {
    const std::type_info* type = tConstructingType;
    tConstructingType = nullptr;
    return type;
}

KeyDictHandler::KeyDictHandler() = default;

KeyDictHandler::~KeyDictHandler() {
    // Set before any component is freed: ForgetDestroyedComponent reads it and then no longer asks
    // the instance for its logger.
    mTearingDown.store(true);
    // Owned components go first, while the sets and locks they call back into still exist. What
    // remains in mHomeComponents afterwards is owned elsewhere and is only detached.
    ReleaseOwnedComponents();

    std::vector<ComponentBase*> homeComponents;
    {
        std::lock_guard lock(mOwnershipLock);
        homeComponents.assign(mHomeComponents.begin(), mHomeComponents.end());
        mHomeComponents.clear();
    }
    // Components that outlive their registry keep working as plain objects; they no longer reach it.
    for (ComponentBase* component : homeComponents) {
        component->DetachFromHome();
    }

    // These components may have another registry as their home. They are told to forget this one,
    // so that they keep no pointer to it.
    std::vector<ComponentBase*> registered;
    {
        std::lock_guard lock(mRegisteredLock);
        registered = registeredComponentDict.Components();
        registeredComponentDict.Clear();
    }
    for (ComponentBase* component : registered) {
        component->RemoveProxyRegistry(this);
    }
}

// Takes ownership only of components whose home is this registry; others are passed on to their
// own home, where the same test succeeds. A null pointer is ignored.
void KeyDictHandler::Adopt(std::unique_ptr<ComponentBase> component) {
    if (!component) {
        return;
    }
    KeyDictHandler* home = component->GetHomeRegistry();
    if (home != this) {
        if (home != nullptr) {
            home->Adopt(std::move(component));
        }
        // A detached component has no registry to keep it; it is freed here.
        return;
    }
    std::lock_guard lock(mOwnershipLock);
    if (mOwnedSequenceOf.count(component.get()) != 0) {
        // Already owned: the pointer handed in is the same object, which must not be owned twice.
        (void)component.release();
        return;
    }
    // The growing sequence number records the order of adoption, which ReleaseOwnedComponents
    // follows backwards.
    const std::uint64_t sequence = mNextOwnedSequence++;
    // The raw pointer must be noted before the next line moves the component away.
    mOwnedSequenceOf.emplace(component.get(), sequence);
    mOwnedComponents.emplace(sequence, std::move(component));
}

// Frees the newest component first. The lock is taken anew and the last entry looked up again in
// each round, because a destructor may itself change the owned set.
void KeyDictHandler::ReleaseOwnedComponents() {
    while (true) {
        std::unique_ptr<ComponentBase> component;
        {
            std::lock_guard lock(mOwnershipLock);
            if (mOwnedComponents.empty()) {
                return;
            }
            auto newest = std::prev(mOwnedComponents.end());
            component = std::move(newest->second);
            // Both records are gone before the object is freed, so the callback from its
            // destructor finds nothing left to release.
            mOwnedSequenceOf.erase(component.get());
            mOwnedComponents.erase(newest);
        }
        // Freed without the lock: the destructor calls back into the registry.
        component.reset();
    }
}

// Records a component that must be detached if this registry is destroyed first; this does not
// make the registry its owner.
void KeyDictHandler::AttachHome(ComponentBase* component) {
    std::lock_guard lock(mOwnershipLock);
    mHomeComponents.insert(component);
}

// ---------------------------------------------------------------------------------------------------
// Registration

void KeyDictHandler::Register(const std::string& key, ComponentBase* component) {
    RegisterNamed(key, component, ClassNameOf(*component));
}

// The class name serves only the error message. A key that is taken raises QVException and leaves
// the earlier component registered.
void KeyDictHandler::RegisterNamed(const std::string& key, ComponentBase* component,
                                   const std::string& className) {
    bool added = false;
    {
        std::lock_guard lock(mRegisteredLock);
        added = registeredComponentDict.Add(key, component);
    }
    if (!added) {
        throw QVException(
            QVString::Format("Static component {0} : {1} has already been registered!", {key, className}));
    }
}

// There are three outcomes: the key holds this component and is removed, it holds another one and
// nothing happens, or it is absent and QVException is raised. The render and update-loop sets are
// cleaned only in the first case.
void KeyDictHandler::UnRegister(const std::string& key, ComponentBase* component,
                                IGameplayInstance* instance) {
    bool present = false;
    {
        std::lock_guard lock(mRegisteredLock);
        ComponentBase* registered = registeredComponentDict.Find(key);
        if (registered != nullptr) {
            present = true;
            if (registered != component) {
                // Another object has taken the key since; it stays.
                return;
            }
            registeredComponentDict.Remove(key);
        }
    }
    if (!present) {
        throw QVException(QVString::Format("ID {0} has already been deleted!", {key}));
    }
    if (instance != nullptr) {
        if (GPLogger* logger = instance->GetLogger()) {
            logger->Info("Unregistered component " + key);
        }
    }
    // A registered component need not be in the update loop, so false keeps its absence from
    // raising an exception.
    RemoveFromUpdateLoopComponentDict(key, false);
    RemoveFromRenderUpdateComponentDict(key);
}

void KeyDictHandler::UnRegisterAll() {
    std::vector<ComponentBase*> components;
    {
        std::lock_guard lock(mRegisteredLock);
        // A copy, because SelfDelete runs without the lock and may change the registered set.
        components = registeredComponentDict.Components();
    }
    for (ComponentBase* component : components) {
        component->SelfDelete();
    }
}

ComponentBase* KeyDictHandler::GetRegisteredComponent(const std::string& key,
                                                      bool returnNullAsDefault) const {
    std::lock_guard lock(mRegisteredLock);
    ComponentBase* component = registeredComponentDict.Find(key);
    // The flag decides how a missing key is reported: true returns null, false raises
    // std::out_of_range.
    if (component == nullptr && !returnNullAsDefault) {
        throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
    }
    return component;
}

bool KeyDictHandler::IsRegistered(const std::string& key) const {
    std::lock_guard lock(mRegisteredLock);
    return registeredComponentDict.Contains(key);
}

std::size_t KeyDictHandler::RegisteredComponentCount() const {
    std::lock_guard lock(mRegisteredLock);
    return registeredComponentDict.Size();
}

std::vector<std::string> KeyDictHandler::RegisteredComponentIDs() const {
    std::lock_guard lock(mRegisteredLock);
    std::vector<std::string> ids;
    ids.reserve(registeredComponentDict.Size());
    for (const auto& entry : registeredComponentDict.Entries()) {
        ids.push_back(entry.first);
    }
    return ids;
}

void KeyDictHandler::HandleAction(const std::string& targetID,
                                  const std::shared_ptr<Actions::EngineActionBase>& action) {
    ComponentBase* target = nullptr;
    {
        std::lock_guard lock(mRegisteredLock);
        target = registeredComponentDict.Find(targetID);
    }
    if (target == nullptr) {
        throw QVException(targetID + " does not exist in registeredPropertyDict. Timing is wrong!");
    }
    // Runs after the lock is released, so the handler can register or look up components itself.
    target->HandleAction(action);
}

// Called for a component that is being destroyed. The sets are searched by pointer and not by key
// alone, so a newer component under the same key keeps its entries. The locks are taken one after
// another and not nested.
void KeyDictHandler::ForgetDestroyedComponent(ComponentBase* component, IGameplayInstance* instance,
                                              bool unregister) {
    // A reference into the dying component, so it is valid only while that object's members still
    // exist.
    const std::string& key = component->propertyID;
    {
        std::lock_guard lock(mOwnershipLock);
        mHomeComponents.erase(component);
        auto owned = mOwnedSequenceOf.find(component);
        if (owned != mOwnedSequenceOf.end()) {
            // The object is being destroyed by someone else; the registry lets go without freeing it.
            auto it = mOwnedComponents.find(owned->second);
            if (it != mOwnedComponents.end()) {
                (void)it->second.release();
                mOwnedComponents.erase(it);
            }
            mOwnedSequenceOf.erase(owned);
        }
    }

    bool wasRegistered = false;
    if (unregister) {
        std::lock_guard lock(mRegisteredLock);
        wasRegistered = registeredComponentDict.RemoveIfSame(key, component);
    }
    if (wasRegistered && !mTearingDown.load() && instance != nullptr) {
        try {
            if (GPLogger* logger = instance->GetLogger()) {
                logger->Info("Unregistered component " + key);
            }
        } catch (...) {
            // A destructor must not throw; the log line is all that is lost.
        }
    }

    {
        std::lock_guard lock(updateLoopLock);
        // The running pass walks a copy that still holds this pointer. Marking its keys as removed
        // makes the pass skip them, and the real entries go when it ends.
        if (mUpdateLoopRunning) {
            for (const auto& entry : updateLoopComponentDict.Entries()) {
                if (entry.second == component) {
                    mDeferredRemovals.insert(entry.first);
                }
            }
            auto same = [component](const OrderedComponentDict::Entry& e) { return e.second == component; };
            mDeferredAdds.erase(std::remove_if(mDeferredAdds.begin(), mDeferredAdds.end(), same),
                                mDeferredAdds.end());
            // Without this, the end of the pass would compare entries with the address of a freed
            // object, which a new component might occupy by then.
            mFinishedThisPass.erase(std::remove_if(mFinishedThisPass.begin(), mFinishedThisPass.end(), same),
                                    mFinishedThisPass.end());
        } else {
            updateLoopComponentDict.RemoveComponent(component);
        }
    }
    {
        std::lock_guard lock(renderDictLock);
        needRenderUpdateComponentDict.RemoveComponent(component);
    }
}

void KeyDictHandler::DropProxyEntry(const std::string& key, ComponentBase* component) {
    std::lock_guard lock(mRegisteredLock);
    registeredComponentDict.RemoveIfSame(key, component);
}

// ---------------------------------------------------------------------------------------------------
// Render-update set

void KeyDictHandler::AddToRenderUpdateComponentDict(const std::string& key, ComponentBase* component) {
    std::lock_guard lock(renderDictLock);
    // Add ignores a key already present, so a component marked several times between two
    // extractions is returned once.
    needRenderUpdateComponentDict.Add(key, component);
}

void KeyDictHandler::RemoveFromRenderUpdateComponentDict(const std::string& key) {
    std::lock_guard lock(renderDictLock);
    needRenderUpdateComponentDict.Remove(key);
}

bool KeyDictHandler::IsInRenderUpdateComponentDict(const std::string& key) const {
    std::lock_guard lock(renderDictLock);
    return needRenderUpdateComponentDict.Contains(key);
}

std::size_t KeyDictHandler::RenderUpdateComponentCount() const {
    std::lock_guard lock(renderDictLock);
    return needRenderUpdateComponentDict.Size();
}

// Copying and clearing happen under one lock, so a mark set by another thread is either in this
// list or kept for the next one.
std::vector<ComponentBase*> KeyDictHandler::ExtractRenderUpdateComponentList() {
    std::lock_guard lock(renderDictLock);
    std::vector<ComponentBase*> components = needRenderUpdateComponentDict.Components();
    needRenderUpdateComponentDict.Clear();
    return components;
}

// ---------------------------------------------------------------------------------------------------
// Update loop

namespace {
// The caller must hold updateLoopLock, which guards the list passed in.
bool HasDeferredAdd(const std::vector<OrderedComponentDict::Entry>& adds, const std::string& key) {
    return std::any_of(adds.begin(), adds.end(), [&key](const auto& entry) { return entry.first == key; });
}
} // namespace

void KeyDictHandler::AddToUpdateLoopComponentDict(const std::string& key, ComponentBase* component) {
    std::lock_guard lock(updateLoopLock);
    if (!mUpdateLoopRunning) {
        updateLoopComponentDict.Add(key, component);
        return;
    }
    // A key whose removal is pending counts as absent. Its new component goes into mDeferredAdds
    // and takes the place once the old entry is gone.
    const bool present = updateLoopComponentDict.Contains(key) && mDeferredRemovals.count(key) == 0;
    if (present) {
        // Its Update may already have asked to leave in this pass (it finished, then something gave it
        // new work): the add must outlive that request, or the component would be dropped with its work.
        mReaddedThisPass.insert(key);
        return;
    }
    if (HasDeferredAdd(mDeferredAdds, key)) {
        return;
    }
    mDeferredAdds.emplace_back(key, component);
}

// During a pass, a pending add is simply cancelled, and an entry of the set is marked for removal.
// A second removal of the same key in one pass therefore counts as missing, which raises
// QVException only when bSentinel is true.
void KeyDictHandler::RemoveFromUpdateLoopComponentDict(const std::string& key, bool bSentinel) {
    bool missing = false;
    {
        std::lock_guard lock(updateLoopLock);
        if (!mUpdateLoopRunning) {
            missing = !updateLoopComponentDict.Remove(key);
        } else {
            auto pending = std::find_if(mDeferredAdds.begin(), mDeferredAdds.end(),
                                        [&key](const auto& entry) { return entry.first == key; });
            if (pending != mDeferredAdds.end()) {
                mDeferredAdds.erase(pending);
            } else if (updateLoopComponentDict.Contains(key) && mDeferredRemovals.count(key) == 0) {
                mDeferredRemovals.insert(key);
            } else {
                missing = true;
            }
        }
    }
    if (missing && bSentinel) {
        throw QVException(key + " does not exist in updateLoopComponentDict. Timing is wrong!");
    }
}

// Answers as if the pending adds and removals had already been applied. A component that finished
// in this pass still counts until the pass ends.
bool KeyDictHandler::IsInUpdateLoopComponentDict(const std::string& key) const {
    std::lock_guard lock(updateLoopLock);
    if (HasDeferredAdd(mDeferredAdds, key)) {
        return true;
    }
    return updateLoopComponentDict.Contains(key) && mDeferredRemovals.count(key) == 0;
}

std::size_t KeyDictHandler::UpdateLoopComponentCount() const {
    std::lock_guard lock(updateLoopLock);
    // With 3 entries, 1 pending removal and 2 pending adds the result is 2 + 2 = 4. A key removed
    // and then added again is counted once, through its pending add.
    std::size_t count = mDeferredAdds.size();
    for (const auto& entry : updateLoopComponentDict.Entries()) {
        if (mDeferredRemovals.count(entry.first) == 0) {
            ++count;
        }
    }
    return count;
}

void KeyDictHandler::UpdateLoopComponentDict() {
    std::vector<OrderedComponentDict::Entry> entries;
    {
        std::lock_guard lock(updateLoopLock);
        if (mUpdateLoopRunning) {
            // Called from inside an Update, or from a second thread: the running pass covers this frame.
            return;
        }
        mUpdateLoopRunning = true;
        // A copy of the entries, so a component added during this pass gets its first Update in
        // the next one.
        entries = updateLoopComponentDict.Entries();
    }

    // A destructor does the closing work so that it also runs when an Update throws. Otherwise
    // mUpdateLoopRunning would stay true and every later pass would return at once.
    struct PassEnd {
        KeyDictHandler& mHandler;
        ~PassEnd() {
            std::lock_guard lock(mHandler.updateLoopLock);
            mHandler.FinishUpdatePass();
        }
    } passEnd{*this};

    // The set is not changed while it is walked: every change made during the pass, by an Update or by
    // another thread, is deferred to its end, and a component taken out during the pass is skipped.
    //
    // The Update calls run without updateLoopLock. An Update may delete other components, which takes
    // their destructorLock; holding the update-loop lock here would take the two locks in the reverse of
    // their order (destructorLock, then updateLoopLock) and could deadlock against a thread that deletes
    // a component at the same time.
    for (const auto& [key, component] : entries) {
        {
            std::lock_guard lock(updateLoopLock);
            if (mDeferredRemovals.count(key) != 0) {
                continue;
            }
        }
        // True means the component has no more work. It is only noted here, since something may
        // add it again before the pass ends.
        if (component->Update()) {
            std::lock_guard lock(updateLoopLock);
            mFinishedThisPass.emplace_back(key, component);
        }
    }
}

// Expects the caller to hold updateLoopLock, as PassEnd does. Removals come before adds: if "a"
// passed from X to Y during the pass, X is removed and Y then finds the key free. In the reverse
// order Add would refuse Y, and the removal would leave "a" empty.
void KeyDictHandler::FinishUpdatePass() {
    mUpdateLoopRunning = false;
    for (const std::string& key : mDeferredRemovals) {
        updateLoopComponentDict.Remove(key);
    }
    mDeferredRemovals.clear();
    for (const auto& [key, component] : mDeferredAdds) {
        updateLoopComponentDict.Add(key, component);
    }
    mDeferredAdds.clear();
    // Only the object that asked to leave goes; one that took its key during the pass stays, and so does
    // one that was added again during the pass (it runs once more and may then leave).
    for (const auto& [key, component] : mFinishedThisPass) {
        if (mReaddedThisPass.count(key) == 0) {
            updateLoopComponentDict.RemoveIfSame(key, component);
        }
    }
    mFinishedThisPass.clear();
    mReaddedThisPass.clear();
}

} // namespace GameplayEngine
