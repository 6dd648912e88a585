#include "engine/match/GameplayInstance.h"

#include <utility>

#include "engine/actions/EngineActionQueueManager.h"
#include "engine/cards/SkillFactory.h"
#include "engine/foundation/ClassicCardInfoReader.h"
#include "engine/foundation/ClassicSkillInfoReader.h"
#include "engine/foundation/ComponentProxy.h"
#include "engine/foundation/GPLogger.h"
#include "engine/foundation/KeyDictHandler.h"
#include "engine/foundation/QVDebugRender.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVMath.h"
#include "engine/foundation/UIInstructor.h"
#include "engine/match/ClientTimeRegulator.h"
#include "engine/match/EngineFrameClock.h"
#include "engine/match/GameplayInfoProvider.h"
#include "engine/match/GameplayManagerBase.h"
#include "engine/match/StoryJsonParser.h"

#include "engine/cards/SkillBase.h"
#include "engine/match/TipMessageCollection.h"
#include "engine/match/UICommands.h"

namespace GameplayEngine {

GameplayInstance::GameplayInstance(const std::string& id, const InstanceSettings& settings,
                                   std::shared_ptr<EngineFrameClock> frameClock)
    : InstanceBase(id, settings),
      mFrameClock(frameClock ? std::move(frameClock) : EngineFrameClock::System()) {
    mQVMath = std::make_unique<QVMath>(this);
    mKeyDictHandler = std::make_unique<KeyDictHandler>();
    mDebugRender = std::make_unique<QVDebugRender>(this);
    // The skill table is process-wide and loaded once; the first instance loads it.
    ClassicSkillInfoReader::InitClassicSkillInfo();
    // The reader makes the instance's category icons as it is built.
    mClassicCardInfoReader = std::make_unique<ClassicCardInfoReader>(this);
    mSkillObjects = ClassicSkillInfoReader::InitClassicSkillInfo(this);
    // GetSkillDict hands the same objects out under the skill interface.
    mSkillDict = Cards::SkillFactory::ToSkillDictionary(mSkillObjects);
    std::shared_ptr<EngineFrameClock> clock = mFrameClock;
    mClientTimeRegulator = std::make_unique<ClientTimeRegulator>([clock] { return clock->Now(); });
    mEngineActionQueueManager = std::make_unique<EngineActionQueueManager>(this);
    mTipMessageCollection = std::make_shared<TipMessageCollection>(this);
    mUICommands = std::make_shared<UICommands>(this);
    // Read through the getter at each flush: the stream is dropped before the queues at tear-down.
    mEngineActionQueueManager->SetServerQueueFlushListener([this] {
        if (UICommands* commands = GetUICommands()) {
            commands->OnServerQueueFlush("All");
        }
    });
    mStoryJsonParser = std::make_shared<StoryJsonParser>(this);
}

void GameplayInstance::StopEngine() noexcept {
    if (mGameplayManager != nullptr && !mGameplayManager->IsShutDown()) {
        try {
            mGameplayManager->Delete();
        } catch (...) {
            // Nothing can be raised from a destructor; the failure has been reported.
        }
    }
}

GameplayInstance::~GameplayInstance() {
    // An instance dropped without Destory still has a running story worker and engine thread, which end
    // (in Destory's order: the story's scripted commands reach the manager) before any service goes.
    mStoryJsonParser.reset();
    StopEngine();
    // Each service goes while everything it uses is still there: the manager stops listening on the
    // queues and leaves the registry; the registry's own components go while the queues they listen on
    // exist; the clock releases any waiter; the registry goes after every component.
    mGameplayInfoProvider.reset();
    mGameplayManager.reset();
    mUICommands.reset();
    mTipMessageCollection.reset();
    mSkillDict.clear();
    mSkillObjects.clear();
    mClassicCardInfoReader.reset();
    mKeyDictHandler->ReleaseOwnedComponents();
    mDebugRender.reset();
    mEngineActionQueueManager.reset();
    mClientTimeRegulator.reset();
    mKeyDictHandler.reset();
    mQVMath.reset();
}

EngineActionQueueManager* GameplayInstance::GetActionManager() {
    return mEngineActionQueueManager.get();
}
KeyDictHandler* GameplayInstance::GetKeyDictHandler() {
    return mKeyDictHandler.get();
}
GameplayManagerBase* GameplayInstance::GetGameplayManager() {
    return mGameplayManager.get();
}
GameplayInfoProvider* GameplayInstance::GetGameplayInfoProvider() {
    return mGameplayInfoProvider.get();
}
TipMessageCollection* GameplayInstance::GetTipMessageCollection() {
    return mTipMessageCollection.get();
}
UICommands* GameplayInstance::GetUICommands() {
    return mUICommands.get();
}
SkillDictionary* GameplayInstance::GetSkillDict() {
    return &mSkillDict;
}
StoryJsonParser* GameplayInstance::GetStoryJsonParser() {
    return mStoryJsonParser.get();
}
QVDebugRender* GameplayInstance::GetDebugRender() {
    return mDebugRender.get();
}
ITimeRegulator* GameplayInstance::GetTimeRegulator() {
    return mClientTimeRegulator.get();
}
QVMath* GameplayInstance::GetMath() {
    return mQVMath.get();
}

const std::map<CategoryName, std::shared_ptr<ComponentBase>>& GameplayInstance::GetCategoryIconDict() const {
    return mClassicCardInfoReader->GetCategoryIconDict();
}

void GameplayInstance::Destory() {
    if (mStoryJsonParser != nullptr) {
        mStoryJsonParser->Reset();
    }
    if (mGameplayManager != nullptr) {
        mGameplayManager->Delete();
    }
}

GameplayManagerBase* GameplayInstance::InstallGameplayManager(const GameplayManagerFactory& factory) {
    if (mGameplayManager != nullptr) {
        throw QVException("Instance " + GetID() + " already has a match manager!");
    }
    std::unique_ptr<GameplayManagerBase> manager = factory ? factory(this) : nullptr;
    if (manager == nullptr) {
        throw QVException("Instance " + GetID() + " got no match manager!");
    }
    mGameplayManager = std::move(manager);
    mGameplayInfoProvider = std::make_unique<GameplayInfoProvider>(mGameplayManager.get());
    return mGameplayManager.get();
}

void GameplayInstance::StartGameplayManager(const GameplayManagerFactory& factory) {
    GameplayManagerBase* manager = InstallGameplayManager(factory);
    manager->SetGameSpeed(GetSettings().mGameSpeed);
    manager->Start();
}

HumanGameplayInstance::HumanGameplayInstance(const std::string& id, const InstanceSettings& settings,
                                             std::shared_ptr<EngineFrameClock> frameClock)
    : GameplayInstance(id, settings, std::move(frameClock)) {
    mUIInstructor = std::make_unique<UIInstructor>(this);
}

HumanGameplayInstance::~HumanGameplayInstance() {
    // The engine thread may still deliver actions to the instructor; it stops before the instructor goes.
    StopEngine();
    mUIInstructor.reset();
}

void HumanGameplayInstance::Start(GameplayManagerKind managerKind) {
    GameplayManagerFactory factory = GameplayManagerBase::GetManagerFactory(managerKind);
    if (!factory) {
        throw QVException("No match manager class is registered for the rule set of instance " + GetID() +
                          "!");
    }
    StartGameplayManager(factory);
}

AIInstance::AIInstance(const std::string& id, const InstanceSettings& settings,
                       std::shared_ptr<EngineFrameClock> frameClock)
    : GameplayInstance(id, settings, std::move(frameClock)) {}

AIInstance::~AIInstance() {
    StopEngine();
}

void AIInstance::Start(GameplayManagerKind managerKind, HumanGameplayInstance* mainInstance) {
    GameplayManagerFactory factory = GameplayManagerBase::GetManagerFactory(managerKind);
    if (!factory) {
        throw QVException("No match manager class is registered for the rule set of instance " + GetID() +
                          "!");
    }
    Start(factory, mainInstance);
}

void AIInstance::Start(const GameplayManagerFactory& factory, HumanGameplayInstance* mainInstance) {
    // The manager takes the game speed from the instance settings itself.
    GameplayManagerBase* manager = InstallGameplayManager(factory);
    // The main instance's instructor is shared before the engine thread can digest anything for it.
    if (mainInstance != nullptr && mainInstance->GetUIInstructor() != nullptr) {
        mUIInstructorProxy = std::make_unique<ComponentProxy>(this, mainInstance->GetUIInstructor());
    }
    manager->Start();
}

namespace {

// A table's own instance: registered, then its match manager of the given rule set is made and its engine
// thread started outside the registry lock. An instance that cannot start leaves the registry again.
std::shared_ptr<HumanGameplayInstance>
CreateHumanInstance(const std::string& id, const InstanceSettings& settings, GameplayManagerKind kind) {
    std::shared_ptr<HumanGameplayInstance> instance =
        InstanceManager::Create<HumanGameplayInstance>(InstanceManager::Registry::GAMEPLAY, id, settings);
    try {
        instance->Start(kind);
    } catch (...) {
        InstanceManager::DeleteGPInstance(id);
        throw;
    }
    return instance;
}

} // namespace

std::shared_ptr<HumanGameplayInstance>
InstanceManager::CreateClassicGPInstance(const std::string& id, const InstanceSettings& settings) {
    return CreateHumanInstance(id, settings, GameplayManagerKind::CLASSIC);
}

std::shared_ptr<HumanGameplayInstance>
InstanceManager::CreateVSGameInstance(const std::string& id, const InstanceSettings& settings) {
    return CreateHumanInstance(id, settings, GameplayManagerKind::VS);
}

std::shared_ptr<AIInstance>
InstanceManager::CreateAIInstance(const std::string& id, const InstanceSettings& settings,
                                  GameplayManagerKind managerKind,
                                  std::shared_ptr<HumanGameplayInstance> mainInstance) {
    std::shared_ptr<AIInstance> instance = Create<AIInstance>(Registry::GAMEPLAY, id, settings);
    // Started outside the registry lock, right after registration. An instance that cannot start (no
    // manager class for its rule set) would sit in the registry without an engine; it is taken out again.
    try {
        instance->Start(managerKind, mainInstance.get());
    } catch (...) {
        DeleteGPInstance(id);
        throw;
    }
    return instance;
}

} // namespace GameplayEngine
