/*
 * Answers two client reports near the end of a match and updates the server's own copy on the way.
 * Both handlers read the JSON content of the incoming action set and look up players through the
 * AI server manager. The Classic handler copies the stage into the manager and answers with a new
 * list only at the reveal. The VS handler adds scene rewards to the players' hit points and throws
 * on an entry it cannot match.
 */
#include "engine/server/ASMatchEndHandlers.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/foundation/QVException.h"
#include "engine/server/AIServerManager.h"
#include "engine/server/ASCardPile.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"
#include "engine/server/ASServerActions.h"

namespace GameplayEngine {

namespace {

using Json = nlohmann::ordered_json;

// Gives an empty string for a non-object, a missing key or a value that is not text, so callers
// handle one failure value instead of a JSON exception.
std::string TextOf(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? object[key].get<std::string>()
               : std::string();
}

} // namespace

std::optional<ServerActionSetList>
ClassicGameStateChangeHandler::ServerHandler(const ServerActionSet& incoming) {
    const std::string state = TextOf(incoming.GetContentData(), "CurrentState");
    if (auto* manager = dynamic_cast<AIServerManager*>(GetAIServerManager())) {
        // Only the current turn player's client moves the server's state; the others report the same
        // stages on their own time.
        ASPlayerBase* sender = manager->GetPlayerByID(mASInstance->GetClientPlayerID(incoming.mFrom));
        // The null test matters when no turn player is set: an unknown sender would then compare
        // equal and could move the state.
        if (sender != nullptr && sender == manager->mCurrTurnPlayer) {
            manager->SetCurrentGameState(state);
        }
    }
    if (state != "RevealStage") {
        return std::nullopt;
    }
    // Both actions carry the target and tick of the incoming set. The reveal stands before the
    // result in the returned list, and both go back to the sender alone, so each client is
    // answered on its own arrival.
    auto reveal = std::make_shared<Actions::ASRevealPlayerCardResultAction>(incoming.GetTargetID(),
                                                                            incoming.GetTick(), mASInstance);
    auto result = std::make_shared<Actions::ASClassicGameResultAction>(incoming.GetTargetID(),
                                                                       incoming.GetTick(), mASInstance);
    return ServerActionSetList{
        ServerActionSet(ServerActionSet::SERVER_MANAGER, reveal->ToJsonData(), ServerActionSet::TO_SENDER),
        ServerActionSet(ServerActionSet::SERVER_MANAGER, result->ToJsonData(), ServerActionSet::TO_SENDER)};
}

std::optional<ServerActionSetList>
VSSceneFinalRewardActionHandler::ServerHandler(const ServerActionSet& incoming) {
    const Json& content = incoming.GetContentData();
    if (!content.is_object() || !content.contains("PlayerList") || !content["PlayerList"].is_array()) {
        throw QVException("Failed at handling VSSceneFinalRewardAction, \"PlayerList\" is missing!");
    }
    for (const Json& entry : content["PlayerList"]) {
        const std::string playerID = TextOf(entry, "PlayerID");
        auto* player = dynamic_cast<ASVSPlayer*>(GetAIServerManager()->GetPlayerByID(playerID));
        if (player == nullptr) {
            throw QVException("Failed at handling VSSceneFinalRewardAction, Unexpected player " + playerID +
                              "!");
        }
        // A known player without a reward array is skipped, but an unknown player has already
        // thrown above.
        if (!entry.contains("SceneRewardList") || !entry["SceneRewardList"].is_array()) {
            continue;
        }
        for (const Json& reward : entry["SceneRewardList"]) {
            const std::string sceneID = TextOf(reward, "ID");
            auto& dict = mASInstance->GetASComponentDict();
            // The lookup is guarded by Contains, so an unregistered ID and a component that is not
            // a scene pile both end in the exception below.
            auto* scene = dict.Contains(sceneID)
                              ? dynamic_cast<ASScenePileBase*>(dict.GetRegisteredComponent(sceneID))
                              : nullptr;
            if (scene == nullptr) {
                throw QVException("Failed at handling VSSceneFinalRewardAction, Unexpected scene " + sceneID +
                                  "!");
            }
            player->mHP += scene->GetEndGameRewardHP();
        }
    }
    return ServerActionSetList{incoming};
}

} // namespace GameplayEngine
