#pragma once

#include <memory>
#include <string>

#include "client/table/InGameSceneManager.h"

namespace GameplayEngine {
class OfflineMatchHost;
}

namespace PalaceClient {

// The offline side of a story battle: the engine's offline-match host started from a battle folder, with
// every seat's story triggers ("AIAutoTurns_" + seat ID + ".txt" of the folder) loaded and their workers
// running. The human's triggers set the lesson the table's overlay shows and wait for its end; the
// computer seats' triggers play their scripted turns. The human's triggers are loaded before its engine
// thread starts and before the server deals, so no phase start of the first turn is missed.
class StoryBattleHost final : public IOfflineMatchHost {
public:
    StoryBattleHost();
    ~StoryBattleHost() override;

    // Reads the folder's ExtraSettings.csv as the match's extra settings (the computer seats, their
    // IDs), then starts the match with the human at `humanID` and the computer seats AI_ID_0.. in order.
    std::shared_ptr<GameplayEngine::GameplayInstance>
    StartGuideBattle(const std::string& folder, const std::string& humanID, int gameSpeed) override;
    void Stop() override;

    GameplayEngine::OfflineMatchHost* Match() const { return mMatch.get(); }

    // Settings laid over the folder's own for every battle (rows as in ExtraSettings.csv): a test's pacing.
    std::string mSettingsOverFolder;

private:
    std::unique_ptr<GameplayEngine::OfflineMatchHost> mMatch;
};

} // namespace PalaceClient
