#pragma once

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "client/foundation/KeptObject.h"

namespace PalaceClient {

enum class QVEventType : int {
    OnCardDetailedInfoOpen = 0,
    OnCardDetailedInfoClosed = 1,
    OnRemainCardsOpen = 2,
    OnCardLevelUp = 3,
    OnCardRetired = 4,
    Invalid = 5
};
const char* QVEventTypeName(QVEventType type);

struct QVEvent {
    QVEventType mEventType = QVEventType::Invalid;
    std::optional<std::vector<std::any>> mArgueList;
    QVEvent() = default;
    QVEvent(QVEventType type, std::optional<std::vector<std::any>> arguments)
        : mEventType(type), mArgueList(std::move(arguments)) {}
};

class IQVEventListener {
public:
    virtual ~IQVEventListener() = default;
    virtual void HandleEvent(const QVEvent& event) = 0;
};

// Lets screens that do not know one another react to a few UI events. Any thread may publish or change
// registrations; those take effect in the next frame, when the main thread applies the registrations,
// then the removals, then delivers the events in the order they were published.
//
// Listeners are held weakly: a listener destroyed without removing itself is skipped and dropped, never
// called. A listener that throws is logged and the frame's other events are still delivered.
class QVEventDispatcher {
public:
    struct ListenerEventSet {
        QVEventType mEventType = QVEventType::Invalid;
        std::weak_ptr<IQVEventListener> mListener;
    };

    static QVEventDispatcher& Instance();
    static void ResetInstance();

    void AddListener(QVEventType type, const std::shared_ptr<IQVEventListener>& listener);
    void RemoveListener(QVEventType type, const std::shared_ptr<IQVEventListener>& listener);
    void DispatchEvent(const QVEvent& event);
    // Delivers one event at once to the listeners of its type. Only the per-frame work calls it.
    void DispatchEventImmediately(const QVEvent& event);
    // The per-frame work (main thread); the kept "QVEventDispatcher" object runs it every frame.
    void Update();
    // Makes sure the kept object that runs the per-frame work exists in the current runtime.
    void EnsureFrameHost();

    std::size_t ListenerCount(QVEventType type) const;

private:
    QVEventDispatcher() = default;
    friend struct std::default_delete<QVEventDispatcher>;
    void AddListenerInternal(const ListenerEventSet& entry);
    void RemoveListenerInternal(const ListenerEventSet& entry);

    std::map<QVEventType, std::vector<std::weak_ptr<IQVEventListener>>> mQVEventListenerSet;
    std::vector<QVEvent> mPendingEventList;
    std::vector<ListenerEventSet> mPendingAddListenerEventList;
    std::vector<ListenerEventSet> mPendingRemoveListenerEventList;
    mutable std::mutex mEventListLock;
};

} // namespace PalaceClient
