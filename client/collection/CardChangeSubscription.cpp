/*
 * Registers one shared listener with the event dispatcher for every type in CARD_CHANGES and takes
 * it off again on destruction.
 */
#include "client/collection/CardChangeSubscription.h"

namespace PalaceClient {

namespace {
// Constructor and destructor both loop over this list, so a type added here is registered and
// removed alike.
constexpr QVEventType CARD_CHANGES[] = {QVEventType::OnCardLevelUp, QVEventType::OnCardRetired};
}

class CardChangeSubscription::Listener : public IQVEventListener {
public:
    explicit Listener(std::function<void(const QVEvent&)> onEvent) : mOnEvent(std::move(onEvent)) {}
    void HandleEvent(const QVEvent& event) override {
        if (mOnEvent)
            mOnEvent(event);
    }
    // The dispatcher may still hold the listener while an event is delivered; it then does nothing.
    std::function<void(const QVEvent&)> mOnEvent;
};

CardChangeSubscription::CardChangeSubscription(std::function<void(const QVEvent&)> onEvent)
    : mListener(std::make_shared<Listener>(std::move(onEvent))) {
    for (QVEventType type : CARD_CHANGES)
        QVEventDispatcher::Instance().AddListener(type, mListener);
}

CardChangeSubscription::~CardChangeSubscription() {
    // Emptied before the removal, so a listener the dispatcher still holds cannot call into an
    // owner being destroyed.
    mListener->mOnEvent = nullptr;
    for (QVEventType type : CARD_CHANGES)
        QVEventDispatcher::Instance().RemoveListener(type, mListener);
}

} // namespace PalaceClient
