#include "engine/server/ASLocalClassicManager.h"

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionAPIs.h"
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

    nlohmann::ordered_json envelope = rawInitJson;
    if (settings.mReconnectFromTurnRecord) {
        const bool vs =
            rawInitJson.is_object() && rawInitJson.contains("VSMode") && rawInitJson["VSMode"] == 1;
        envelope = nlohmann::ordered_json::object();
        envelope["Action"] = "ASReconnectAction";
        envelope["TargetID"] = vs ? "VSGameplayManager" : "ClassicGameplayManager";
        envelope["Content"] = rawInitJson;
    }
    if (playerCardCollectionJson) {
        envelope["PlayerCardCollectionList"] = nlohmann::ordered_json::parse(*playerCardCollectionJson);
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
    manager->Start();

    Actions::EngineActionList copies;
    for (const auto& player : manager->GetPlayerList()) {
        std::shared_ptr<Actions::ASMatchInitAction> copy = setUp->Clone();
        copy->mOwnerPlayer = player.get();
        copy->mClientID = server->GetClientByPlayerID(player->GetID())->GetID();
        copies.push_back(copy);
    }
    manager->RecieveActions(ServerActionSet::SERVER_MANAGER, copies);
    return server;
}

} // namespace GameplayEngine
