/*
 * Queues UI events and listener changes from any thread and handles them once per frame on the
 * main thread. The public calls append to three pending lists under mEventListLock; Update takes
 * those lists, brings the registry up to date, and then delivers the events with the lock
 * released. The registry itself, mQVEventListenerSet, belongs to the main thread, since delivery
 * reads and prunes it without the lock. Update is driven by a small component on a kept object, so
 * EnsureFrameHost must have run in the current runtime before queued events go anywhere.
 */
#include "client/foundation/QVEventDispatcher.h"

#include <algorithm>
#include <exception>

#include "engine/foundation/QVLogger.h"
#include "platform/core/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace PalaceClient {

using GameplayEngine::QVLogger;

namespace {

// Holds the single dispatcher. Handing out the owning pointer by reference lets Instance fill it
// and ResetInstance empty it.
std::unique_ptr<QVEventDispatcher>& Slot() {
    static std::unique_ptr<QVEventDispatcher> dispatcher;
    return dispatcher;
}

// Compares ownership, not the locked pointers. Two different listeners that have both been
// destroyed would each lock to null and look equal, whereas their ownership still tells them
// apart.
bool Same(const std::weak_ptr<IQVEventListener>& a, const std::weak_ptr<IQVEventListener>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Runs the dispatcher's per-frame work in the Update pass.
class QVEventDispatcherHost : public Platform::Component {
protected:
    // Asks for the instance in each frame, so the component holds no pointer that ResetInstance
    // could leave dangling.
    void Update() override { QVEventDispatcher::Instance().Update(); }
};

// Remembers which runtime the host object was made in. The runtime pointer is compared but never
// dereferenced, so it may outlast its runtime.
struct FrameHostSlot {
    Platform::Runtime* mRuntime = nullptr;
    std::weak_ptr<Platform::SceneObject> mObject;
};

FrameHostSlot& Host() {
    static FrameHostSlot host;
    return host;
}

} // namespace

const char* QVEventTypeName(QVEventType type) {
    switch (type) {
    case QVEventType::OnCardDetailedInfoOpen:
        return "OnCardDetailedInfoOpen";
    case QVEventType::OnCardDetailedInfoClosed:
        return "OnCardDetailedInfoClosed";
    case QVEventType::OnRemainCardsOpen:
        return "OnRemainCardsOpen";
    case QVEventType::OnCardLevelUp:
        return "OnCardLevelUp";
    case QVEventType::OnCardRetired:
        return "OnCardRetired";
    case QVEventType::Invalid:
        return "Invalid";
    }
    // Reached when an integer outside the enumeration was cast to the type.
    return "Invalid";
}

QVEventDispatcher& QVEventDispatcher::Instance() {
    // The constructor is private, so std::make_unique couldn't call it; that is why the object is
    // made with new.
    std::unique_ptr<QVEventDispatcher>& slot = Slot();
    if (!slot)
        slot.reset(new QVEventDispatcher());
    return *slot;
}

// Pending events and registrations go with the old dispatcher. The host record is cleared too, so
// the next EnsureFrameHost creates a new object.
void QVEventDispatcher::ResetInstance() {
    Slot().reset();
    Host() = {};
}

void QVEventDispatcher::EnsureFrameHost() {
    Platform::Runtime* runtime = Platform::Runtime::Current();
    if (!runtime)
        return;
    FrameHostSlot& host = Host();
    // Both tests are needed: the runtime may have been replaced, or the object may have been
    // destroyed within the same runtime. The second also covers a new runtime that happens to
    // reuse the old one's address.
    if (host.mRuntime == runtime && !host.mObject.expired())
        return;
    Platform::SceneObject* object = runtime->CreateObject("QVEventDispatcher");
    object->DontDestroyOnLoad();
    object->AddComponent<QVEventDispatcherHost>();
    host.mRuntime = runtime;
    host.mObject = object->Weak();
}

void QVEventDispatcher::AddListener(QVEventType type, const std::shared_ptr<IQVEventListener>& listener) {
    std::lock_guard<std::mutex> lock(mEventListLock);
    // The entry stores the listener weakly, so queuing it doesn't keep it alive.
    mPendingAddListenerEventList.push_back({type, listener});
}

void QVEventDispatcher::RemoveListener(QVEventType type, const std::shared_ptr<IQVEventListener>& listener) {
    std::lock_guard<std::mutex> lock(mEventListLock);
    mPendingRemoveListenerEventList.push_back({type, listener});
}

void QVEventDispatcher::DispatchEvent(const QVEvent& event) {
    QVLogger::ThreadDebug(std::string("DispatchEvent: for ") + QVEventTypeName(event.mEventType));
    std::lock_guard<std::mutex> lock(mEventListLock);
    // The event is copied with its arguments, so the caller's object may go away before delivery.
    // An event published by a listener during delivery waits for the next Update.
    mPendingEventList.push_back(event);
}

void QVEventDispatcher::DispatchEventImmediately(const QVEvent& event) {
    auto found = mQVEventListenerSet.find(event.mEventType);
    // An event without registered listeners is dropped, not kept for later ones.
    if (found == mQVEventListenerSet.end())
        return;
    // A copy: a listener may not change the registry during delivery (its changes wait for the next
    // frame), but the copy keeps the walk safe whatever it does.
    const std::vector<std::weak_ptr<IQVEventListener>> listeners = found->second;
    for (const auto& weak : listeners) {
        // The locked pointer keeps the listener alive until HandleEvent returns, even if its owner
        // lets go of it meanwhile.
        std::shared_ptr<IQVEventListener> listener = weak.lock();
        if (!listener)
            continue;
        try {
            listener->HandleEvent(event);
        } catch (const std::exception& error) {
            QVLogger::ThreadError(std::string("A listener of ") + QVEventTypeName(event.mEventType) +
                                  " failed: " + error.what());
        } catch (...) {
            QVLogger::ThreadError(std::string("A listener of ") + QVEventTypeName(event.mEventType) +
                                  " failed");
        }
    }
    // Listeners that were destroyed without removing themselves are dropped.
    auto& registered = mQVEventListenerSet[event.mEventType];
    std::erase_if(registered, [](const auto& weak) { return weak.expired(); });
}

void QVEventDispatcher::Update() {
    std::vector<QVEvent> events;
    {
        // The lock covers just the hand-over. A listener may call DispatchEvent or AddListener,
        // which take this same non-recursive mutex, so delivering inside this block would
        // deadlock.
        std::lock_guard<std::mutex> lock(mEventListLock);
        events.swap(mPendingEventList);
        for (const ListenerEventSet& entry : mPendingAddListenerEventList)
            AddListenerInternal(entry);
        mPendingAddListenerEventList.clear();
        // Removals come after additions whatever the order of the calls: a listener removed and
        // then added again within one frame ends up unregistered.
        for (const ListenerEventSet& entry : mPendingRemoveListenerEventList)
            RemoveListenerInternal(entry);
        mPendingRemoveListenerEventList.clear();
    }
    for (const QVEvent& event : events)
        DispatchEventImmediately(event);
}

void QVEventDispatcher::AddListenerInternal(const ListenerEventSet& entry) {
    const std::string name = QVEventTypeName(entry.mEventType);
    auto& listeners = mQVEventListenerSet[entry.mEventType];
    // A listener is kept once per event type, so adding it twice still gives one delivery. The
    // same listener may be registered for several types.
    if (std::any_of(listeners.begin(), listeners.end(),
                    [&](const auto& l) { return Same(l, entry.mListener); })) {
        QVLogger::ThreadDebug("AddListener: for " + name + ", listener has already been added!");
        return;
    }
    QVLogger::ThreadDebug("AddListener: " + name);
    listeners.push_back(entry.mListener);
}

void QVEventDispatcher::RemoveListenerInternal(const ListenerEventSet& entry) {
    auto found = mQVEventListenerSet.find(entry.mEventType);
    if (found == mQVEventListenerSet.end())
        return;
    auto& listeners = found->second;
    auto at = std::find_if(listeners.begin(), listeners.end(),
                           [&](const auto& l) { return Same(l, entry.mListener); });
    if (at == listeners.end())
        return;
    QVLogger::ThreadDebug(std::string("RemoveListener: Found listener for ") +
                          QVEventTypeName(entry.mEventType));
    // Erasing one match is enough because AddListenerInternal lets in no duplicates.
    listeners.erase(at);
}

// Counts the applied registrations: right after a first AddListener the result is still 0 until
// Update runs. Destroyed listeners stay in the count until an event of their type is delivered or
// they are removed.
std::size_t QVEventDispatcher::ListenerCount(QVEventType type) const {
    auto found = mQVEventListenerSet.find(type);
    return found == mQVEventListenerSet.end() ? 0 : found->second.size();
}

} // namespace PalaceClient
