#include "engine/server/ASTurnRecord.h"

#include <nlohmann/json.hpp>

#include "engine/server/AIServerManager.h"
#include "engine/server/ASInstance.h"
#include "engine/server/ASPlayer.h"

namespace GameplayEngine {

nlohmann::ordered_json ASTurnRecord::MakeTurnDump(ASInstance* server, nlohmann::ordered_json snapshot,
                                                  int32_t currentTurnCount) {
    auto* manager = dynamic_cast<AIServerManager*>(server->GetAIServerManager());
    const bool vs = manager != nullptr && manager->IsVSMode();
    snapshot["TargetID"] = vs ? "VSGameplayManager" : "ClassicGameplayManager";
    snapshot["HideCardSwitch"] = manager != nullptr && manager->mHideCardSwitch ? 1 : 0;
    snapshot["RandSeed"] = manager != nullptr ? manager->mRandSeed : 0;
    snapshot["CurrentClassicGameState"] = manager != nullptr ? manager->mCurrentState : std::string();
    snapshot["CountdownLastPlayer"] = manager != nullptr && manager->mCountdownLastTurnPlayer != nullptr
                                          ? manager->mCountdownLastTurnPlayer->GetID()
                                          : std::string();
    snapshot["CurrentTurnCount"] = currentTurnCount;
    snapshot["VSMode"] = vs ? 1 : 0;
    return snapshot;
}

} // namespace GameplayEngine
