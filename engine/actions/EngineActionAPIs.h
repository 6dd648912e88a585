#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/actions/EngineActionBase.h"

namespace GameplayEngine {

class IGameplayInstance;

// Creation of actions from their envelopes.
class EngineActionAPIs {
public:
    // Creates the action that an envelope describes:
    // 1. the class "GameplayEngine.Actions." + the envelope's "Action" text is looked up by name;
    // 2. it is created with its (target ID, instance) constructor, the target read from "TargetID" (null
    //    reads as the empty text);
    // 3. its tick is set to the given tick (callers pass the envelope's "Tick", or -1);
    // 4. when the envelope has the key "Content", the class reads it (InitFromJsonData).
    // The action is returned, not queued.
    //
    // An envelope that is not an object, has no "Action" text or no "TargetID" text, names no registered
    // action class, or whose content the class refuses, raises a QVException; nothing else sees it.
    static Actions::EngineActionPtr CreateActionFromJson(const nlohmann::ordered_json& envelope,
                                                         IGameplayInstance* instance, std::int64_t tick);

    // The same for an envelope that reached this instance from outside (the server, the room, a replay):
    // before anything is created, a class that may never be received is refused, with or without
    // "Content". Only the kinds a sender hands on to other seats qualify (RecieveFromServerAction,
    // BroadCastOnlyAction, NormalAction, ServerCheckAction); ClientInternalAction, ToServerOnlyAction (the
    // turn and phase reports among them) and the server's own classes never leave their instance.
    static Actions::EngineActionPtr CreateReceivedActionFromJson(const nlohmann::ordered_json& envelope,
                                                                 IGameplayInstance* instance,
                                                                 std::int64_t tick);

    // Whether an action class of that simple name is registered and of a kind that may be received.
    static bool IsReceivableActionClass(const std::string& actionName);

    // Creates an action of a registered class by its simple name, with a target and no content.
    static Actions::EngineActionPtr CreateAction(const std::string& actionName, const std::string& targetID,
                                                 IGameplayInstance* instance);

    // Whether an action class of that simple name is registered and can be created.
    static bool IsActionClass(const std::string& actionName);

    // The envelope's "Tick" as a 64-bit integer; -1 when it is missing or not a whole number.
    static std::int64_t GetEnvelopeTick(const nlohmann::ordered_json& envelope);
};

} // namespace GameplayEngine
