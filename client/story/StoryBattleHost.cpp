/*
 * Runs a story battle offline from a folder of settings and scripts. StartGuideBattle stops any
 * running match, loads the folder's settings, derives the seat list from them and starts an engine
 * match, whose human seat is made by a factory. The host owns the match; Stop ends and frees it,
 * does nothing when none is running, and is also called by the destructor.
 */
#include "client/story/StoryBattleHost.h"

#include <vector>

#include "engine/foundation/IClientServices.h"
#include "engine/foundation/QVException.h"
#include "engine/foundation/QVLogger.h"
#include "engine/foundation/SettingsReader.h"
#include "engine/match/GameplayInstance.h"
#include "engine/match/InstanceManager.h"
#include "engine/match/MatchFolder.h"
#include "engine/match/StoryJsonParser.h"
#include "engine/server/OfflineMatchHost.h"

namespace PalaceClient {

namespace Engine = GameplayEngine;

// Constructor and destructor are defined here because the header only forward-declares
// OfflineMatchHost, and unique_ptr needs the complete type to delete it.
StoryBattleHost::StoryBattleHost() = default;

StoryBattleHost::~StoryBattleHost() {
    Stop();
}

std::shared_ptr<Engine::GameplayInstance>
StoryBattleHost::StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) {
    Stop();
    Engine::SettingsReader::CleanExtraSettings();
    std::shared_ptr<Engine::IClientServices> loader = Engine::ClientServices::Get();
    if (!loader)
        throw Engine::QVException("No table loader to read the battle folder " + folder);
    Engine::SettingsReader::AddExtraSettings(loader->LoadTextFile(folder + "/ExtraSettings.csv", false),
                                             folder + "/ExtraSettings.csv");
    if (!mSettingsOverFolder.empty())
        Engine::SettingsReader::AddExtraSettings(mSettingsOverFolder, "the story battle host");
    std::vector<std::string> ids{humanID};
    // With AI_COUNT at 2 the list becomes the human, AI_ID_0, AI_ID_1. The human must stay at
    // index 0, since the trigger loop below starts at 1.
    const int computers = Engine::SettingsReader::GetInt("AI_COUNT", 0);
    for (int i = 0; i < computers; ++i) {
        const std::string id = Engine::SettingsReader::GetString("AI_ID_" + std::to_string(i), "");
        // Thrown before the new match is created, but after the previous one was stopped, so no
        // match is left running.
        if (id.empty())
            throw Engine::QVException("The battle folder " + folder + " names a computer seat without ID");
        ids.push_back(id);
    }
    const std::string scripts = Engine::MatchFolder::GetScriptLocationFolder(folder);

    Engine::OfflineMatchHost::Options options;
    options.mGameSpeed = gameSpeed;
    options.mHumanOnAISupport = false;
    options.mLoggerType = Engine::InstanceSettings::LoggerType::FULL_LOG;
    // The script folder is captured by value, so the factory does not depend on this function's
    // local variable.
    options.mHumanFactory = [scripts](const std::string& id, const Engine::InstanceSettings& settings,
                                      bool vsRules) {
        auto human = Engine::InstanceManager::Create<Engine::HumanGameplayInstance>(
            Engine::InstanceManager::Registry::GAMEPLAY, id, settings);
        human->GetStoryJsonParser()->InitAndStart(scripts);
        human->Start(vsRules ? Engine::GameplayManagerKind::VS : Engine::GameplayManagerKind::CLASSIC);
        return human;
    };
    mMatch = std::make_unique<Engine::OfflineMatchHost>(options);
    mMatch->StartFromScriptFolder(folder, ids);
    // The computer seats act only after the human's first turn, which waits for the person; their
    // triggers are in place long before their first phase starts.
    for (size_t i = 1; i < ids.size(); ++i) {
        if (std::shared_ptr<Engine::GameplayInstance> seat = mMatch->GetInstance(ids[i]))
            seat->GetStoryJsonParser()->InitAndStart(scripts);
    }
    return mMatch->GetInstance(humanID);
}

void StoryBattleHost::Stop() {
    if (mMatch) {
        mMatch->Stop();
        mMatch.reset();
    }
}

} // namespace PalaceClient
