#include "engine/actions/EngineActionAPIs.h"

#include <exception>
#include <initializer_list>
#include <shared_mutex>
#include <string>
#include <unordered_map>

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

bool EngineActionAPIs::IsReceivableActionClass(const std::string& actionName) {
    // Every received envelope asks this of its class. A registered name keeps its class for good (the
    // registry never takes a name back nor lets it be registered twice), so the answer for a creatable
    // class is remembered by name; a name that is not creatable yet is asked again next time.
    static std::shared_mutex memoLock;
    static std::unordered_map<std::string, bool> memo;
    {
        std::shared_lock reader(memoLock);
        auto known = memo.find(actionName);
        if (known != memo.end()) {
            return known->second;
        }
    }
    const std::string fullName = FullActionName(actionName);
    if (!ActionRegistry::IsCreatable(fullName)) {
        return false;
    }
    bool receivable = false;
    // The routing kinds are registered as abstract bases, so the registry answers this.
    for (const char* kind :
         {"RecieveFromServerAction", "BroadCastOnlyAction", "NormalAction", "ServerCheckAction"}) {
        if (ActionRegistry::DerivesFrom(fullName, FullActionName(kind))) {
            receivable = true;
            break;
        }
    }
    std::unique_lock writer(memoLock);
    memo.emplace(actionName, receivable);
    return receivable;
}

EngineActionPtr EngineActionAPIs::CreateReceivedActionFromJson(const ordered_json& envelope,
                                                               IGameplayInstance* instance,
                                                               std::int64_t tick) {
    // The same checks as the plain creation, made first so that the class is known before it is judged.
    if (!envelope.is_object()) {
        RefuseEnvelope("an envelope must be a JSON object");
    }
    auto name = envelope.find("Action");
    if (name == envelope.end() || !name->is_string()) {
        RefuseEnvelope("\"Action\" must be the text of an action class name");
    }
    const std::string& actionName = name->get_ref<const std::string&>();
    if (!IsReceivableActionClass(actionName) && IsActionClass(actionName)) {
        RefuseEnvelope(actionName + " may not be received: its kind never leaves the instance that made it");
    }
    return CreateActionFromJson(envelope, instance, tick);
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
