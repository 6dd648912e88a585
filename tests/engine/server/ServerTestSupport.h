/*
 * Sets up a server whose output lands in queues the test can read, and builds action envelopes as
 * JSON. The fixture makes the clients first, then the server instance that is given them, and last
 * the manager, which needs a pointer to that instance. A test then works through the manager and
 * drains the client queues.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASStream.h"
#include "tests/support/FakeInstance.h"

namespace GameplayEngine::ServerTest {

// A server with fake client instances, one per player ID, each named "client_" + the player ID, so
// that the client-to-player map is not the identity. The server is deleted from the registry at the end.
class ServerFixture {
public:
    explicit ServerFixture(const std::vector<std::string>& playerIDs, const std::string& serverID = "AS_test",
                           int32_t delay = 0, int32_t speed = 5000)
        : mServerID(serverID) {
        ClientInstanceDict dict;
        for (const std::string& playerID : playerIDs) {
            auto client = std::make_shared<PalaceTest::FakeInstance>("client_" + playerID);
            mClients.push_back(client);
            dict.emplace_back(playerID, client);
        }
        ASInstanceSettings settings(dict, delay, speed, InstanceSettings::LoggerType::MEMORY_LOG);
        mServer = InstanceManager::CreateASInstance(serverID, settings);
        mServer->PostInit(
            std::make_unique<AIServerManager>(std::make_unique<ASLocalStream>(), mServer.get()));
    }
    ~ServerFixture() {
        // The test may have deleted the server itself. mServer still holds its reference here and
        // lets go only after this body has run.
        if (InstanceManager::FindInstance(InstanceManager::Registry::AS, mServerID)) {
            InstanceManager::DeleteASInstance(mServerID);
        }
    }

    // The unchecked cast relies on the constructor having installed an AIServerManager.
    AIServerManager& Manager() { return *static_cast<AIServerManager*>(mServer->GetAIServerManager()); }

    // The envelopes delivered to one client so far, in arrival order.
    std::vector<nlohmann::ordered_json> Delivered(size_t clientIndex) {
        // Reading empties the queue, so a second call returns only what arrived in between. There
        // is no waiting, and clientIndex follows the order of playerIDs without a bounds check.
        std::vector<nlohmann::ordered_json> all;
        EngineActionQueueManager& queues = mClients[clientIndex]->Queues();
        while (queues.HasServerAction()) {
            for (auto& envelope : queues.ExtractFromServerQueue()) {
                all.push_back(envelope);
            }
        }
        return all;
    }

    std::string mServerID;
    std::vector<std::shared_ptr<PalaceTest::FakeInstance>> mClients;
    std::shared_ptr<ASInstance> mServer;
};

// When content is left out, Content becomes an empty JSON string, not null or an empty object.
inline nlohmann::ordered_json Envelope(const std::string& action, const std::string& target,
                                       nlohmann::ordered_json content = "") {
    nlohmann::ordered_json envelope;
    envelope["Action"] = action;
    envelope["Tick"] = 0;
    envelope["TargetID"] = target;
    envelope["Content"] = std::move(content);
    return envelope;
}

} // namespace GameplayEngine::ServerTest
