/*
 * Gives engine objects access to their instance's services by forwarding each request to the
 * stored instance pointer. Nothing is cached, so each call asks the instance again. Tips take a
 * different road, through the component hooks.
 */
#include "engine/foundation/GameBaseObject.h"

#include "engine/foundation/ComponentHooks.h"
#include "engine/foundation/KeyDictHandler.h"

namespace GameplayEngine {

GameBaseObject::GameBaseObject(IGameplayInstance* instance) : mBaseGame(instance) {}

GameBaseObject::~GameBaseObject() = default;

// This getter and those below dereference the instance unchecked, so they need a non-null one,
// although the constructor accepts null. They can be const because only the pointer is constant,
// not the instance it points to.
GameplayInfoProvider* GameBaseObject::GetGameplayInfoProvider() const {
    return mBaseGame->GetGameplayInfoProvider();
}
GPLogger* GameBaseObject::GELogger() const {
    return mBaseGame->GetLogger();
}
TipMessageCollection* GameBaseObject::GetTipMessageCollection() const {
    return mBaseGame->GetTipMessageCollection();
}
GameplayManagerBase* GameBaseObject::GetGameplayManager() const {
    return mBaseGame->GetGameplayManager();
}
SkillDictionary* GameBaseObject::GetSkillDict() const {
    return mBaseGame->GetSkillDict();
}
EngineActionQueueManager* GameBaseObject::GetActionManager() const {
    return mBaseGame->GetActionManager();
}
QVMath* GameBaseObject::GetMath() const {
    return mBaseGame->GetMath();
}
QVDebugRender* GameBaseObject::GetDebugRender() const {
    return mBaseGame->GetDebugRender();
}
KeyDictHandler* GameBaseObject::GetKeyDictHandler() const {
    return mBaseGame->GetKeyDictHandler();
}

void GameBaseObject::ShowTipMessage(const std::string& textKey, const QVArgList& args) const {
    ComponentHooks::Get().InsertTip(mBaseGame, textKey, args);
}

// Needs an instance with a component registry, as the handler is used without a null check; the
// same holds for the query below.
ComponentBase* GameBaseObject::GetRegisteredComponent(const std::string& id, bool returnNullAsDefault) const {
    return GetKeyDictHandler()->GetRegisteredComponent(id, returnNullAsDefault);
}

bool GameBaseObject::IsInRenderUpdateComponentDict(const std::string& id) const {
    return GetKeyDictHandler()->IsInRenderUpdateComponentDict(id);
}

// The public entry is not virtual; subclasses change the output by overriding DebugRenderImpl,
// which does nothing by default.
void GameBaseObject::DebugRender() {
    DebugRenderImpl();
}

} // namespace GameplayEngine
