#pragma once

// A stand-in for the room server between client instances in multi-instance tests. It takes the actions
// each client queued for sending and delivers their envelopes to the other clients as the server's relay
// would, by the addressee the action's routing kind gives (EngineActionBase::GetSendToClientID):
//
//   "TO_OTHERS"   every client but the sender
//   "TO_ALL"      every client, the sender too
//   "TO_SENDER"   the sender only
//   "TO_INVALID"  no client: the action is for the server alone (it is still recorded, and handed to the
//                 server handler when one is set)
//   any other     the client whose instance ID it is (none when no such client is known)
//
// Delivery is EngineActionQueueManager::InsertActionDataFromServer on the receiving instance, so each
// receiver files the envelope under its own current tick and digests it with the envelope's group, just as
// a received network message.
//
//     PalaceTest::EnvelopeRelay relay;
//     relay.AddClient(first.get());
//     relay.AddClient(second.get());
//     for (int round = 0; round < 10; ++round) {
//         first->StepFrame();
//         second->StepFrame();
//         relay.Relay();
//     }
//     EXPECT_EQ(relay.Sent("PlayerTurnStartAction").size(), 1u);

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace GameplayEngine {
class IGameplayInstance;
}

namespace PalaceTest {

class EnvelopeRelay {
public:
    // One relayed action.
    struct Delivery {
        std::string mSenderID;
        // The addressee the action named.
        std::string mAddressee;
        // The envelope as the sender wrote it.
        std::shared_ptr<const nlohmann::ordered_json> mEnvelope;
        // The instance IDs it was delivered to, in client order.
        std::vector<std::string> mReceivers;

        const nlohmann::ordered_json& Envelope() const { return *mEnvelope; }
        std::string ActionName() const;
        std::string TargetID() const;
        const nlohmann::ordered_json& Content() const;
    };

    // Called for every action addressed to the server alone ("TO_INVALID"), after it was recorded. A test
    // plays the server's part here (answering a draw request, say) with Deliver.
    using ServerHandler = std::function<void(EnvelopeRelay& relay, const Delivery& delivery)>;

    // The clients take part in the order they are added; the relay does not own them.
    void AddClient(GameplayEngine::IGameplayInstance* instance);
    void SetServerHandler(ServerHandler handler) { mServerHandler = std::move(handler); }

    // Takes every client's to-server list, client by client in the order they were added, and delivers
    // each action in order. With dispatchCallingThread, each client's pending lists of the calling thread
    // are first handed to its shared lists (tests that step frames on their own thread park the actions of
    // the frame's last digestion there). Returns the number of actions taken.
    std::size_t Relay(bool dispatchCallingThread = true);

    // Delivers an envelope to one client, as the server would (for server handlers and hand-made server
    // messages). The sender ID is recorded as given.
    void Deliver(const std::string& receiverID, const nlohmann::ordered_json& envelope,
                 const std::string& senderID = "SERVER");

    // Every relayed action so far, in order.
    const std::vector<Delivery>& Log() const { return mLog; }
    // The relayed actions of that class (the envelope's "Action"), optionally only those of one sender.
    std::vector<Delivery> Sent(const std::string& actionName, const std::string& senderID = "") const;
    // The action names in order, for order checks.
    std::vector<std::string> ActionNames(const std::string& senderID = "") const;
    void ClearLog() { mLog.clear(); }

private:
    GameplayEngine::IGameplayInstance* FindClient(const std::string& id) const;

    std::vector<GameplayEngine::IGameplayInstance*> mClients;
    std::vector<Delivery> mLog;
    ServerHandler mServerHandler;
};

} // namespace PalaceTest
