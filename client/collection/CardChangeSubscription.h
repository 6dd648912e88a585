#pragma once

#include <functional>
#include <memory>

#include "client/foundation/QVEventDispatcher.h"

namespace PalaceClient {

// Hands a view the card level-up and retirement events of the client event bus for as long as the
// subscription lives; the views that show owned cards reload on them.
class CardChangeSubscription {
public:
    explicit CardChangeSubscription(std::function<void(const QVEvent&)> onEvent);
    ~CardChangeSubscription();
    CardChangeSubscription(const CardChangeSubscription&) = delete;
    CardChangeSubscription& operator=(const CardChangeSubscription&) = delete;

private:
    class Listener;
    std::shared_ptr<Listener> mListener;
};

} // namespace PalaceClient
