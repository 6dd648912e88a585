#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/foundation/ClassicCardBaseInfo.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/EngineStateLock.h"
#include "engine/match/InstanceBase.h"
#include "engine/match/InstanceManager.h"

namespace GameplayEngine {

class ClassicCardInfoReader;
class ClientTimeRegulator;
class ComponentBase;
class ComponentProxy;
class EngineFrameClock;
class UIInstructor;

// How an instance gets its match manager: the rule set's manager class, built with the instance as its
// only argument.
using GameplayManagerFactory = std::function<std::unique_ptr<GameplayManagerBase>(IGameplayInstance*)>;

// One complete client-side engine: its component registry, action queues, clock, random source, tips,
// command stream, skill objects, story parser, logger and match manager, whose engine thread runs the
// instance. Several live side by side (the human table, computer players, look-ahead copies); every
// engine object reaches its services only through its own instance.
//
// Instances are made and deleted only through InstanceManager and are held by std::shared_ptr, so a
// thread that still holds one after it left the registry keeps every service it uses alive.
//
// Engine state across threads: GetEngineStateLock is the instance's one engine-state lock, taken with
// EngineStateGuard (engine/foundation/EngineStateLock.h says who holds it and when).
class GameplayInstance : public InstanceBase {
public:
    // Builds the services in this order, each free to use the ones before it: random source, component
    // registry, debug render, the process-wide skill table (loaded once), the card-data service with its
    // category icons, the skill objects, the clock, the action queues, the tips, the UI commands and the
    // story parser. The frame clock is where the engine thread and the clock read the time; the system
    // clock unless a test gives one.
    GameplayInstance(const std::string& id, const InstanceSettings& settings,
                     std::shared_ptr<EngineFrameClock> frameClock = nullptr);
    // Stops the engine first if the instance was never deleted, then frees the services in an order in
    // which none outlives what it uses.
    ~GameplayInstance() override;

    EngineActionQueueManager* GetActionManager() override;
    KeyDictHandler* GetKeyDictHandler() override;
    GameplayManagerBase* GetGameplayManager() override;
    GameplayInfoProvider* GetGameplayInfoProvider() override;
    // Null until the tip collection class exists.
    TipMessageCollection* GetTipMessageCollection() override;
    // Null until the UI command stream class exists.
    UICommands* GetUICommands() override;
    SkillDictionary* GetSkillDict() override;
    // Null until the story parser class exists.
    StoryJsonParser* GetStoryJsonParser() override;
    QVDebugRender* GetDebugRender() override;
    ITimeRegulator* GetTimeRegulator() override;
    QVMath* GetMath() override;

    // Resets the story parser, then deletes the match manager (which stops and joins the engine thread,
    // clears tips, queues and registry and resets the clock). The instance object stays valid.
    void Destory() override;

    // The card-data service's map from card category to its category icon component.
    const std::map<CategoryName, std::shared_ptr<ComponentBase>>& GetCategoryIconDict() const;
    ClassicCardInfoReader* GetClassicCardInfoReader() { return mClassicCardInfoReader.get(); }
    ClientTimeRegulator* GetClientTimeRegulator() { return mClientTimeRegulator.get(); }
    // The skill objects as the skill table reader built them, by skill ID.
    const SkillObjectDict& GetSkillObjects() const { return mSkillObjects; }

    EngineStateLock* GetEngineStateLock() override { return &mEngineStateLock; }

    const std::shared_ptr<EngineFrameClock>& GetFrameClock() const { return mFrameClock; }

protected:
    // Makes the match manager with the factory and the info provider over it. Raises QVException when a
    // manager exists already or the factory gives none.
    GameplayManagerBase* InstallGameplayManager(const GameplayManagerFactory& factory);
    // InstallGameplayManager, then applies the settings' game speed and starts the engine thread (the
    // human instances' way, from their constructors).
    void StartGameplayManager(const GameplayManagerFactory& factory);
    // Stops and joins the engine thread of an instance that is being destroyed without having been
    // deleted. The engine thread calls the instance's virtual operations, so every instance class that
    // can run an engine calls this first thing in its destructor, before its own part goes.
    void StopEngine() noexcept;

private:
    EngineStateLock mEngineStateLock;
    std::shared_ptr<EngineFrameClock> mFrameClock;

    // Declared in construction order; the destructor frees them in its own, safe order.
    std::unique_ptr<QVMath> mQVMath;
    std::unique_ptr<KeyDictHandler> mKeyDictHandler;
    std::unique_ptr<QVDebugRender> mDebugRender;
    std::unique_ptr<ClassicCardInfoReader> mClassicCardInfoReader;
    SkillObjectDict mSkillObjects;
    SkillDictionary mSkillDict;
    std::unique_ptr<ClientTimeRegulator> mClientTimeRegulator;
    std::unique_ptr<EngineActionQueueManager> mEngineActionQueueManager;
    // The tip collection, UI command stream and story parser are created here once their classes exist;
    // until then they stay null.
    std::shared_ptr<TipMessageCollection> mTipMessageCollection;
    std::shared_ptr<UICommands> mUICommands;
    std::shared_ptr<StoryJsonParser> mStoryJsonParser;
    std::unique_ptr<GameplayManagerBase> mGameplayManager;
    std::unique_ptr<GameplayInfoProvider> mGameplayInfoProvider;
};

// The instance of the human player's own table. Adds the tutorial instructor, the static component
// "UIInstructor" through which the engine tells the screen which tutorial part to show.
class HumanGameplayInstance : public GameplayInstance {
public:
    HumanGameplayInstance(const std::string& id, const InstanceSettings& settings,
                          std::shared_ptr<EngineFrameClock> frameClock = nullptr);
    ~HumanGameplayInstance() override;

    UIInstructor* GetUIInstructor() { return mUIInstructor.get(); }

    // Makes the match manager of the given rule set and starts the engine thread (the table scenes' path,
    // see InstanceManager::CreateClassicGPInstance). The kind's manager factory must be registered;
    // otherwise QVException.
    void Start(GameplayManagerKind managerKind);

private:
    std::unique_ptr<UIInstructor> mUIInstructor;
};

// The instance of a computer player or of a look-ahead copy. Its match manager is made by Start, right
// after the instance is registered.
class AIInstance : public GameplayInstance {
public:
    AIInstance(const std::string& id, const InstanceSettings& settings,
               std::shared_ptr<EngineFrameClock> frameClock = nullptr);
    ~AIInstance() override;

    bool IsAIInstance() const override { return true; }

    // Makes a manager of the given rule set (the main instance's, or Classic for a stand-alone computer
    // player), the info provider over it, shares the main instance's UIInstructor into this instance's
    // registry when a main instance is given, and starts the engine thread. The kind's manager factory
    // must be registered (GameplayManagerBase::RegisterManagerFactory); otherwise QVException.
    void Start(GameplayManagerKind managerKind, HumanGameplayInstance* mainInstance);
    // The same with a factory given directly.
    void Start(const GameplayManagerFactory& factory, HumanGameplayInstance* mainInstance);

    ComponentProxy* GetUIInstructorProxy() { return mUIInstructorProxy.get(); }

private:
    std::unique_ptr<ComponentProxy> mUIInstructorProxy;
};

} // namespace GameplayEngine
