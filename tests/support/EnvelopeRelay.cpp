/*
 * Passes queued actions between client instances in one process and records each in a log that
 * tests can query. Relay empties the clients' to-server lists, turns each action into a JSON
 * envelope, picks the receivers by its addressee and inserts the envelope into their queues.
 * Deliver puts a single envelope in by hand, usually from the server handler, and records it in
 * the same log.
 */
#include "tests/support/EnvelopeRelay.h"

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "engine/foundation/IGameplayInstance.h"

namespace PalaceTest {

namespace {

// Content returns a reference, so the fallback for an envelope without content must outlive the
// call. A static object does.
const nlohmann::ordered_json& EmptyObject() {
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    return empty;
}

} // namespace

// A missing key gives an empty string, but a value that is not a string makes the JSON library
// throw.
std::string EnvelopeRelay::Delivery::ActionName() const {
    return mEnvelope->value("Action", std::string());
}

std::string EnvelopeRelay::Delivery::TargetID() const {
    return mEnvelope->value("TargetID", std::string());
}

// The reference points into the shared envelope and is valid as long as some copy of the delivery
// holds it.
const nlohmann::ordered_json& EnvelopeRelay::Delivery::Content() const {
    auto it = mEnvelope->find("Content");
    return it != mEnvelope->end() ? *it : EmptyObject();
}

// Only the pointer is kept, so the instance must outlive its use here. One added twice would be
// handed matching envelopes twice.
void EnvelopeRelay::AddClient(GameplayEngine::IGameplayInstance* instance) {
    mClients.push_back(instance);
}

GameplayEngine::IGameplayInstance* EnvelopeRelay::FindClient(const std::string& id) const {
    for (GameplayEngine::IGameplayInstance* client : mClients) {
        if (client->GetID() == id) {
            return client;
        }
    }
    return nullptr;
}

std::size_t EnvelopeRelay::Relay(bool dispatchCallingThread) {
    std::size_t taken = 0;
    for (GameplayEngine::IGameplayInstance* sender : mClients) {
        GameplayEngine::EngineActionQueueManager* queues = sender->GetActionManager();
        if (dispatchCallingThread) {
            // This has to come before the extraction, or the actions parked by this thread would
            // wait for a later round.
            queues->DispatchThreadActions();
        }
        for (const GameplayEngine::Actions::EngineActionPtr& action : queues->ExtractServerQueue()) {
            ++taken;
            Delivery delivery;
            delivery.mSenderID = sender->GetID();
            delivery.mAddressee = action->GetSendToClientID();
            delivery.mEnvelope = std::make_shared<const nlohmann::ordered_json>(action->ToJsonData());
            for (GameplayEngine::IGameplayInstance* receiver : mClients) {
                const bool isSender = receiver == sender;
                bool receives = false;
                if (delivery.mAddressee == "TO_OTHERS") {
                    receives = !isSender;
                } else if (delivery.mAddressee == "TO_ALL") {
                    receives = true;
                } else if (delivery.mAddressee == "TO_SENDER") {
                    receives = isSender;
                } else if (delivery.mAddressee != "TO_INVALID") {
                    // A plain ID can also name the sender itself. An unknown one matches nobody,
                    // and the action is logged with no receivers.
                    receives = receiver->GetID() == delivery.mAddressee;
                }
                if (receives) {
                    receiver->GetActionManager()->InsertActionDataFromServer(*delivery.mEnvelope,
                                                                             sender->GetID());
                    delivery.mReceivers.push_back(receiver->GetID());
                }
            }
            // Logged before the handler runs, so a request stands ahead of its answers. It is
            // copied, not moved, because the handler still needs it.
            mLog.push_back(delivery);
            // The handler runs inside the loop over mClients, so it must not call AddClient:
            // growing the vector would invalidate the loop's iterators.
            if (delivery.mAddressee == "TO_INVALID" && mServerHandler) {
                // The handler gets its own copy: what it delivers grows the log.
                mServerHandler(*this, delivery);
            }
        }
    }
    // Counts actions without a receiver too, but not what the handler delivered.
    return taken;
}

// The receiver is looked up as an instance ID only, so group addressees such as TO_ALL have no
// special meaning here. An unknown ID is logged with no receivers and raises no error.
void EnvelopeRelay::Deliver(const std::string& receiverID, const nlohmann::ordered_json& envelope,
                            const std::string& senderID) {
    Delivery delivery;
    delivery.mSenderID = senderID;
    delivery.mAddressee = receiverID;
    delivery.mEnvelope = std::make_shared<const nlohmann::ordered_json>(envelope);
    if (GameplayEngine::IGameplayInstance* receiver = FindClient(receiverID)) {
        receiver->GetActionManager()->InsertActionDataFromServer(envelope, senderID);
        delivery.mReceivers.push_back(receiverID);
    }
    mLog.push_back(std::move(delivery));
}

// The results are copies that share their envelopes, so they stay usable after ClearLog.
std::vector<EnvelopeRelay::Delivery> EnvelopeRelay::Sent(const std::string& actionName,
                                                         const std::string& senderID) const {
    std::vector<Delivery> found;
    for (const Delivery& delivery : mLog) {
        if (delivery.ActionName() == actionName && (senderID.empty() || delivery.mSenderID == senderID)) {
            found.push_back(delivery);
        }
    }
    return found;
}

std::vector<std::string> EnvelopeRelay::ActionNames(const std::string& senderID) const {
    std::vector<std::string> names;
    for (const Delivery& delivery : mLog) {
        if (senderID.empty() || delivery.mSenderID == senderID) {
            names.push_back(delivery.ActionName());
        }
    }
    return names;
}

} // namespace PalaceTest
