// The multi-instance tests rely on the relay delivering exactly as the server's routing would.

#include "tests/support/EnvelopeRelay.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionBase.h"
#include "engine/actions/EngineActionQueueManager.h"
#include "tests/support/HeadlessInstance.h"

namespace {

using namespace GameplayEngine;

// An action whose addressee the test chooses, as the server's result actions name theirs.
class AddressedAction : public Actions::EngineActionBase {
public:
    AddressedAction(const std::string& targetID, IGameplayInstance* instance, std::string addressee)
        : EngineActionBase(targetID, instance), mAddressee(std::move(addressee)) {}
    std::string GetSendToClientID() const override { return mAddressee; }
    std::string GetActionType() const override { return "HeadlessProbeAction"; }
    void ContentWriter(nlohmann::ordered_json& content) const override { content["Label"] = mAddressee; }

    std::string mAddressee;
};

class EnvelopeRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* id : {"Client_A", "Client_B", "Client_C"}) {
            PalaceTest::HeadlessOptions options;
            options.mID = id;
            options.mStartThread = false;
            clients.push_back(PalaceTest::CreateHeadlessInstance(options));
            relay.AddClient(clients.back().get());
        }
    }
    void TearDown() override { PalaceTest::DeleteHeadlessInstances(); }

    void SendFromFirst(const std::string& addressee) {
        auto action = std::make_shared<AddressedAction>("Probe", clients[0].get(), addressee);
        action->NeedServerBroadcast();
    }

    std::vector<std::shared_ptr<PalaceTest::HeadlessInstance>> clients;
    PalaceTest::EnvelopeRelay relay;
};

TEST_F(EnvelopeRelayTest, DeliversByTheAddresseeTheActionNames) {
    struct Row {
        const char* mAddressee;
        std::vector<std::string> mReceivers;
    };
    const Row rows[] = {
        {"TO_OTHERS", {"Client_B", "Client_C"}},
        {"TO_ALL", {"Client_A", "Client_B", "Client_C"}},
        {"TO_SENDER", {"Client_A"}},
        {"TO_INVALID", {}},
        {"Client_C", {"Client_C"}},
        {"Client_Z", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mAddressee);
        relay.ClearLog();
        SendFromFirst(row.mAddressee);
        EXPECT_EQ(relay.Relay(), 1u);
        ASSERT_EQ(relay.Log().size(), 1u);
        const PalaceTest::EnvelopeRelay::Delivery& delivery = relay.Log()[0];
        EXPECT_EQ(delivery.mSenderID, "Client_A");
        EXPECT_EQ(delivery.mAddressee, row.mAddressee);
        EXPECT_EQ(delivery.mReceivers, row.mReceivers);
        EXPECT_EQ(delivery.Content()["Label"], row.mAddressee);
        for (const auto& client : clients) {
            const bool expected = std::find(row.mReceivers.begin(), row.mReceivers.end(), client->GetID()) !=
                                  row.mReceivers.end();
            EXPECT_EQ(client->GetActionManager()->HasServerAction(), expected) << client->GetID();
            client->GetActionManager()->CleanFromServerAction();
        }
    }
}

TEST_F(EnvelopeRelayTest, HandsServerOnlyActionsToTheServerHandler) {
    std::vector<std::string> heard;
    relay.SetServerHandler(
        [&](PalaceTest::EnvelopeRelay& self, const PalaceTest::EnvelopeRelay::Delivery& delivery) {
            heard.push_back(delivery.mSenderID);
            // The server answers the sender alone.
            self.Deliver(delivery.mSenderID, PalaceTest::ProbeEnvelope("Probe", "answer", 0));
        });
    SendFromFirst("TO_OTHERS");
    SendFromFirst("TO_INVALID");
    relay.Relay();
    EXPECT_EQ(heard, (std::vector<std::string>{"Client_A"}));
    EXPECT_EQ(relay.ActionNames(), (std::vector<std::string>{"HeadlessProbeAction", "HeadlessProbeAction",
                                                             "HeadlessProbeAction"}));
    EXPECT_EQ(relay.Sent("HeadlessProbeAction", "SERVER").size(), 1u);
    EXPECT_TRUE(clients[0]->GetActionManager()->HasServerAction());
}

} // namespace
