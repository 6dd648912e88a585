#include "engine/server/ASLocalClassicManager.h"

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
#include "engine/foundation/IClientServices.h"
#include "engine/foundation/JsonLimits.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/InstanceManager.h"
#include "engine/server/ASMatchInitAction.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASStream.h"

namespace GameplayEngine {

std::shared_ptr<ASInstance>
ASLocalClassicManager::InitFromJson(const std::string& serverID, const nlohmann::ordered_json& rawInitJson,
                                    const std::optional<std::string>& playerCardCollectionJson,
                                    const ASInstanceSettings& settings) {
    std::shared_ptr<ASInstance> server = InstanceManager::CreateASInstance(serverID, settings);
    server->PostInit(
        std::make_unique<ASLocalClassicManager>(std::make_unique<ASLocalStream>(), server.get()));
    auto* manager = static_cast<ASLocalClassicManager*>(server->GetAIServerManager());

    // A set-up that cannot be read takes its server out of the registry again, so the caller gets the
    // error and the server ID stays free for the next try.
    try {
        nlohmann::ordered_json envelope = rawInitJson;
        if (settings.mReconnectFromTurnRecord) {
            const bool vs =
                rawInitJson.is_object() && rawInitJson.contains("VSMode") && rawInitJson["VSMode"] == 1;
            envelope = nlohmann::ordered_json::object();
            envelope["Action"] = "ASReconnectAction";
            envelope["TargetID"] = vs ? "VSGameplayManager" : "ClassicGameplayManager";
            envelope["Content"] = rawInitJson;
        }
        if (!envelope.is_object()) {
            throw QVException("The server set-up of " + serverID + " is not a JSON object");
        }
        // A set-up built in the process may still carry outside JSON; it is judged without recursion.
        JsonLimits::RequireWithinDepth(envelope, "The server set-up of " + serverID);
        if (playerCardCollectionJson) {
            try {
                envelope["PlayerCardCollectionList"] =
                    JsonLimits::Parse(*playerCardCollectionJson, "the player card collection");
            } catch (const QVException& error) {
                throw QVException(std::string("The player card collection is not valid JSON: ") +
                                  error.what());
            }
        }
        Actions::EngineActionPtr created = EngineActionAPIs::CreateActionFromJson(envelope, server.get(), -1);
        if (auto* reconnect = dynamic_cast<Actions::ASReconnectAction*>(created.get())) {
            reconnect->mSkipFirstDrawCard = settings.mSkipFirstDrawCard ? 1 : 0;
        }
        auto* setUp = dynamic_cast<Actions::ASMatchInitAction*>(created.get());
        if (setUp == nullptr) {
            return server;
        }
        manager->InitFromASMatchInitAction(*setUp);
        // Every seat's client is looked up before the thread starts, so a seat without a client fails the
        // start instead of leaving a running server that never deals.
        Actions::EngineActionList copies;
        for (const auto& player : manager->GetPlayerList()) {
            std::shared_ptr<Actions::ASMatchInitAction> copy = setUp->Clone();
            copy->mOwnerPlayer = player.get();
            copy->mClientID = server->GetClientByPlayerID(player->GetID())->GetID();
            copies.push_back(copy);
        }
        manager->Start();
        manager->RecieveActions(ServerActionSet::SERVER_MANAGER, copies);
    } catch (...) {
        server.reset();
        InstanceManager::DeleteASInstance(serverID);
        throw;
    }
    return server;
}

std::shared_ptr<ASInstance> ASLocalClassicManager::InitFromScriptFolder(
    const std::string& serverID, const std::string& scriptFolder,
    const std::optional<std::string>& playerCardCollectionJson, const ClientInstanceDict& clientInstanceDict,
    InstanceSettings::LoggerType loggerKind, ASInstanceSettings::DeliveryObserver deliveryObserver) {
    const std::string path = scriptFolder + "/ASMatchInit.txt";
    const std::string text = ClientServices::LoadRequiredTextFile(path);
    const nlohmann::ordered_json rawInitJson = JsonLimits::Parse(text, path);
    // The test bed's server holds every pass by a simulated network delay (100 ms unless the setting
    // SIMULATE_NETWORK_DELAY says otherwise; 0 for quick runs).
    ASInstanceSettings settings(clientInstanceDict, SettingsReader::GetInt("SIMULATE_NETWORK_DELAY", 100),
                                SettingsReader::GetInt("REPLAY_SPEED", 1), loggerKind, false,
                                SettingsReader::GetInt("RECONNECT_FROM_TURN_RECORD", 0) == 1);
    settings.mDeliveryObserver = std::move(deliveryObserver);
    return InitFromJson(serverID, rawInitJson, playerCardCollectionJson, settings);
}

} // namespace GameplayEngine
