#pragma once

#include <map>
#include <memory>
#include <string>

namespace GameplayEngine {

class InstanceSettings;
class EngineActionQueueManager;
class KeyDictHandler;
class GameplayManagerBase;
class GameplayInfoProvider;
class TipMessageCollection;
class UICommands;
class StoryJsonParser;
class QVDebugRender;
class GPLogger;
class ITimeRegulator;
class QVMath;
class EngineStateLock;

namespace Cards {
class ISkillBase;
}

// Skill ID to the skill object; sorted by ID so that walks over it are reproducible.
using SkillDictionary = std::map<std::string, std::shared_ptr<Cards::ISkillBase>>;

// The services of one gameplay instance. Every engine object holds the instance it belongs to and
// reaches every service through it. A client instance returns one object of each kind and never
// null; the local game server's instance has no action queues, component registry, match
// manager, info provider, tips, UI commands, story parser, debug render or random generator and
// returns null for those.
class IGameplayInstance {
public:
    virtual ~IGameplayInstance() = default;

    // The instance ID; it is also the channel of the instance's log lines.
    virtual const std::string& GetID() const = 0;
    virtual const InstanceSettings& GetSettings() const = 0;
    virtual EngineActionQueueManager* GetActionManager() = 0;
    virtual KeyDictHandler* GetKeyDictHandler() = 0;
    virtual GameplayManagerBase* GetGameplayManager() = 0;
    virtual GameplayInfoProvider* GetGameplayInfoProvider() = 0;
    virtual TipMessageCollection* GetTipMessageCollection() = 0;
    virtual UICommands* GetUICommands() = 0;
    virtual SkillDictionary* GetSkillDict() = 0;
    virtual StoryJsonParser* GetStoryJsonParser() = 0;
    virtual QVDebugRender* GetDebugRender() = 0;
    virtual GPLogger* GetLogger() = 0;
    virtual ITimeRegulator* GetTimeRegulator() = 0;
    virtual QVMath* GetMath() = 0;
    // The instance's engine-state lock (take it with EngineStateGuard); null for an instance whose state
    // no other thread reads (the local game server's).
    virtual EngineStateLock* GetEngineStateLock() { return nullptr; }

    // Tears the instance down (stops and joins its threads, empties its registry); the instance
    // registry calls it before it drops the instance.
    virtual void Destory() = 0;

    // True for the instances of computer players and look-ahead copies (AIInstance): their phases
    // are played by computer support.
    virtual bool IsAIInstance() const { return false; }
};

} // namespace GameplayEngine
