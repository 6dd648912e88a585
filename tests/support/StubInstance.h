#pragma once

#include <memory>
#include <string>

#include "engine/foundation/GPLogger.h"
#include "engine/foundation/IGameplayInstance.h"
#include "engine/foundation/InstanceSettings.h"

namespace PalaceTest {

// The logger of the kind the settings ask for (GPLogger, GPMemoryLogger or GPDummyLogger), for the
// instance given.
std::unique_ptr<GameplayEngine::GPLogger> MakeLogger(GameplayEngine::IGameplayInstance* instance,
                                                     GameplayEngine::InstanceSettings::LoggerType kind);

// An instance with nothing but an ID, settings and the logger the settings ask for; every other service is
// absent (null) and Destory does nothing. Tests derive from it and override the few services they give.
class StubInstance : public GameplayEngine::IGameplayInstance {
public:
    explicit StubInstance(std::string id,
                          GameplayEngine::InstanceSettings settings = GameplayEngine::InstanceSettings());

    const std::string& GetID() const override { return mID; }
    const GameplayEngine::InstanceSettings& GetSettings() const override { return mSettings; }
    GameplayEngine::EngineActionQueueManager* GetActionManager() override { return nullptr; }
    GameplayEngine::KeyDictHandler* GetKeyDictHandler() override { return nullptr; }
    GameplayEngine::GameplayManagerBase* GetGameplayManager() override { return nullptr; }
    GameplayEngine::GameplayInfoProvider* GetGameplayInfoProvider() override { return nullptr; }
    GameplayEngine::TipMessageCollection* GetTipMessageCollection() override { return nullptr; }
    GameplayEngine::UICommands* GetUICommands() override { return nullptr; }
    GameplayEngine::SkillDictionary* GetSkillDict() override { return nullptr; }
    GameplayEngine::StoryJsonParser* GetStoryJsonParser() override { return nullptr; }
    GameplayEngine::QVDebugRender* GetDebugRender() override { return nullptr; }
    GameplayEngine::GPLogger* GetLogger() override { return mLogger.get(); }
    GameplayEngine::ITimeRegulator* GetTimeRegulator() override { return nullptr; }
    GameplayEngine::QVMath* GetMath() override { return nullptr; }
    void Destory() override {}

private:
    std::string mID;
    GameplayEngine::InstanceSettings mSettings;
    std::unique_ptr<GameplayEngine::GPLogger> mLogger;
};

} // namespace PalaceTest
