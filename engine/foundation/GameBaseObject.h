#pragma once

#include <string>

#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/QVString.h"

namespace GameplayEngine {

class GameplayInfoProvider;
class GPLogger;
class TipMessageCollection;
class GameplayManagerBase;
class EngineActionQueueManager;
class QVMath;
class QVDebugRender;
class KeyDictHandler;
class ComponentBase;

// The root of the engine's object tree. Every engine object belongs to exactly one gameplay instance
// and reaches that instance's services through the getters below, so that no object needs to know how
// the instance was put together. The instance is not owned: it outlives every object it holds.
//
// The getters return what the instance returns; an instance without a service of that kind (the game
// server's instance has no component registry, no match manager and no random generator) yields null.
class GameBaseObject {
public:
    explicit GameBaseObject(IGameplayInstance* instance);
    virtual ~GameBaseObject();

    GameBaseObject(const GameBaseObject&) = delete;
    GameBaseObject& operator=(const GameBaseObject&) = delete;

    IGameplayInstance* GetBaseGame() const { return mBaseGame; }

    GameplayInfoProvider* GetGameplayInfoProvider() const;
    GPLogger* GELogger() const;
    TipMessageCollection* GetTipMessageCollection() const;
    GameplayManagerBase* GetGameplayManager() const;
    SkillDictionary* GetSkillDict() const;
    EngineActionQueueManager* GetActionManager() const;
    QVMath* GetMath() const;
    QVDebugRender* GetDebugRender() const;
    KeyDictHandler* GetKeyDictHandler() const;

    // Inserts a tip message into the instance's tip collection; the arguments fill the text's
    // placeholders in order.
    void ShowTipMessage(const std::string& textKey, const QVArgList& args = {}) const;

    // Forward to the instance's component registry.
    ComponentBase* GetRegisteredComponent(const std::string& id, bool returnNullAsDefault = false) const;
    bool IsInRenderUpdateComponentDict(const std::string& id) const;

    void DebugRender();

protected:
    virtual void DebugRenderImpl() {}

    IGameplayInstance* const mBaseGame;
};

} // namespace GameplayEngine
