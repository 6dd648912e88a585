#include "engine/actions/EngineActionAPIs.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "engine/foundation/Constants.h"
#include "engine/foundation/QVDataReader.h"
#include "engine/foundation/QVException.h"

namespace GameplayEngine {

using Actions::ActionRegistry;
using Actions::EngineActionPtr;
using nlohmann::ordered_json;

namespace {

std::string FullActionName(const std::string& actionName) {
    return std::string(Constants::ACTION_NAMESPACE) + actionName;
}

[[noreturn]] void RefuseEnvelope(const std::string& reason) {
    throw QVException("Refused action envelope: " + reason);
}

} // namespace

EngineActionPtr EngineActionAPIs::CreateAction(const std::string& actionName, const std::string& targetID,
                                               IGameplayInstance* instance) {
    const std::string fullName = FullActionName(actionName);
    EngineActionPtr action = ActionRegistry::Create(fullName, targetID, instance);
    if (!action) {
        RefuseEnvelope("no action class " + fullName);
    }
    return action;
}

bool EngineActionAPIs::IsActionClass(const std::string& actionName) {
    return ActionRegistry::IsCreatable(FullActionName(actionName));
}

std::int64_t EngineActionAPIs::GetEnvelopeTick(const ordered_json& envelope) {
    return QVDataReader::ParseToInt64(envelope, "Tick", -1);
}

EngineActionPtr EngineActionAPIs::CreateActionFromJson(const ordered_json& envelope,
                                                       IGameplayInstance* instance, std::int64_t tick) {
    if (!envelope.is_object()) {
        RefuseEnvelope("an envelope must be a JSON object");
    }
    auto name = envelope.find("Action");
    if (name == envelope.end() || !name->is_string()) {
        RefuseEnvelope("\"Action\" must be the text of an action class name");
    }
    auto target = envelope.find("TargetID");
    if (target == envelope.end() || !(target->is_string() || target->is_null())) {
        RefuseEnvelope("\"TargetID\" of " + name->get<std::string>() + " must be a text");
    }
    const std::string targetID = target->is_null() ? std::string() : target->get<std::string>();

    EngineActionPtr action = CreateAction(name->get<std::string>(), targetID, instance);
    action->mGameTick = tick;
    if (envelope.contains("Content")) {
        try {
            action->InitFromJsonData(envelope);
        } catch (const QVException&) {
            throw;
        } catch (const std::exception& error) {
            // A class that reads its content with plain JSON accessors fails with the JSON library's
            // own exceptions; they become the engine's refusal so that the caller has one kind to catch.
            RefuseEnvelope("the content of " + action->GetClassName() + " cannot be read: " + error.what());
        }
    }
    return action;
}

} // namespace GameplayEngine
