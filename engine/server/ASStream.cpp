/*
 * Hands a received action set to its handler and inserts each result into the action managers of
 * the clients it is addressed to. An address is either a client ID or a routing word, and the
 * routing words are resolved against an effective sender. Results are delivered in the order the
 * handler listed them.
 */
#include "engine/server/ASStream.h"

#include <nlohmann/json.hpp>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/actions/ServerActionSet.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/QVException.h"
#include "engine/server/ASActionHandler.h"
#include "engine/server/ASInstance.h"

namespace GameplayEngine {

namespace {

bool IsRoutingWord(const std::string& to) {
    return to == ServerActionSet::TO_SENDER || to == ServerActionSet::TO_OTHERS ||
           to == ServerActionSet::TO_ALL || to == ServerActionSet::TO_INVALID;
}

// With clients A, B and C and sender A, TO_SENDER reaches A, TO_OTHERS reaches B and C, and TO_ALL
// reaches all three. An address that is neither a routing word nor a known ID reaches nobody.
bool Reaches(const std::string& to, const std::string& effectiveSender, const std::string& clientID) {
    if (to == clientID) {
        return true;
    }
    if (to == ServerActionSet::TO_SENDER) {
        return effectiveSender == clientID;
    }
    if (to == ServerActionSet::TO_OTHERS) {
        return effectiveSender != clientID;
    }
    return to == ServerActionSet::TO_ALL;
}

} // namespace

void ASLocalStream::DigestAction(const ServerActionSet& incomingActionSet, ASInstance* asInstance) {
    std::optional<ServerActionSetList> results =
        asInstance->GetASHandlerDict().HandleIncomingAction(incomingActionSet);
    if (!results) {
        return;
    }
    const ASInstanceSettings::DeliveryObserver& observer = asInstance->GetASSettings().mDeliveryObserver;
    for (const ServerActionSet& result : *results) {
        // Checked result by result, so those earlier in the list are already delivered when this
        // throws.
        if (result.mTo == ServerActionSet::TO_INVALID) {
            throw QVException("Cannot handle returnAction: " + result.GetActionName());
        }
        // A result in the server's name counts as coming from the client whose action caused it.
        // Without this, TO_SENDER would look for a client with the server's name and TO_OTHERS
        // would not leave out the acting client.
        const std::string effectiveSender =
            result.mFrom == ServerActionSet::SERVER_MANAGER ? incomingActionSet.mFrom : result.mFrom;
        if (!IsRoutingWord(result.mTo)) {
            asInstance->GetLogger()->Debug(
                "AS dispatch specific Action {0}, from sender {1}, to {2}, target {3}",
                result.GetActionName(), result.mFrom, result.mTo, result.GetTargetID());
        }
        for (const auto& [playerID, client] : asInstance->GetClientInstanceDict()) {
            if (!client || !Reaches(result.mTo, effectiveSender, client->GetID())) {
                continue;
            }
            // The observer is called before the insertion, once per receiving client.
            if (observer) {
                observer(*asInstance, client->GetID(), result.GetActionData(), effectiveSender);
            }
            client->GetActionManager()->InsertActionDataFromServer(result.GetActionData(), effectiveSender);
        }
    }
}

} // namespace GameplayEngine
